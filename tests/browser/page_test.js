// SPDX-License-Identifier: MIT
// The web page (html_file) in a real browser: headless Chromium, driven by
// playwright-core, loads the page that the real program wrote for a real
// outbound and checks that every row reads as the row of NAME.ASC, that a
// name from the nodelist has the configured highlight colour, that a
// hostile name stays text and runs nothing, that a click on "Bytes" sorts
// the rows (the script runs by its hash), that the page reads the same
// without JavaScript, that it reads without a horizontal scroll bar on a
// phone (360 and 400 px: each row folds under its address, which never
// breaks) and on a desktop (1200 px: each row on one line), that it shows
// no local path and no session text unless html_details is set, and that
// it made no request.
//
// Usage: node page_test.js QUORVEL SOURCE_DIR DEPS_DIR
// DEPS_DIR holds node_modules/playwright-core (npm ci of this folder's lock
// file). Exit 77 (skipped) with a message when Chromium or playwright-core
// is not there, unless QUORVEL_BROWSER_REQUIRED is set: then that fails.
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [quorvel, sourceDir, depsDir] = process.argv.slice(2);
const kSkipped = 77;

function skip(why) {
  if (process.env.QUORVEL_BROWSER_REQUIRED) {
    console.error('FAILED (QUORVEL_BROWSER_REQUIRED is set): ' + why);
    process.exit(1);
  }
  console.log('SKIPPED: ' + why);
  process.exit(kSkipped);
}

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {}
    }
  }
  return null;
}

// Everything the test, the program and the browser write stays in here.
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-browser-'));
process.env.TMPDIR = root;
process.on('exit', () => fs.rmSync(root, {recursive: true, force: true}));

let chromium;
try {
  ({chromium} = require(path.resolve(depsDir, 'node_modules', 'playwright-core')));
} catch (e) {
  skip('playwright-core is not installed in ' + depsDir + ' (run npm ci there): ' + e.message);
}
const executable = findOnPath(['chromium', 'chromium-browser']);
if (!executable) skip('no chromium on PATH (Debian: apt-get install chromium)');

function write(relative, content, mtime) {
  const file = path.join(root, relative);
  fs.mkdirSync(path.dirname(file), {recursive: true});
  fs.writeFileSync(file, content);
  if (mtime) fs.utimesSync(file, mtime, mtime);
}

// An outbound of two zones: names from the configuration, the nodelist
// (one of them hostile) and none; sizes that a sort by bytes reorders; the
// mailer's try and busy files as binkd writes them.
const hostile = '<script>window.pwned=1</script>';
const fetching = '<img src=http://127.0.0.1/x>';
const day = new Date(2026, 10, 5, 12, 0, 0);
write('quorvel.cfg', [
  'mainzone 2',
  'name 2:241/10.0 = Hub 241 Board',
  'zonepath(outbound)name"Zone 2 - Europe"end',
  'zonepath(outbound.003)name"Zone 3 - Asia"end',
  'color 44 31 32 37',
  'nodelist nodelist.txt',
  'not_found "-- unlisted --"',
  'html_file www/queue.html',
  'json_file www/queue.json',
  ''].join('\r\n'));
write('nodelist.txt', [
  ';A tiny nodelist',
  'Zone,2,Europe,Somewhere,Z2C,1-555,300,CM',
  'Host,241,Net_241,Somewhere,NC,1-555,300,CM',
  ',5,Harbour_Lights_BBS,Port,Sysop_A,1-555,300,CM',
  ',20,' + hostile + ',City,Sysop_B,1-555,300,CM',
  ',30,' + fetching + ',City,Sysop_C,1-555,300,CM',
  'Zone,3,Asia,Somewhere,Z3C,1-555,300,CM',
  ',2,Pacific_Point,Sea,Sysop_D,1-555,300,CM',
  ''].join('\r\n'));
write('files/big.zip', 'z'.repeat(70000), day);
write('files/news.zip', 'n'.repeat(1200), day);
write('outbound/00f10005.out', 'p'.repeat(5000), day);
write('outbound/00f1000a.flo', 'files/news.zip\r\n^files/gone.zip\r\n', day);
write('outbound/00f1000a.try',
      fs.readFileSync(path.join(sourceDir, 'tests/data/binkd/good1-failed2-refused.try')), day);
write('outbound/00f10014.cut', 'p'.repeat(300), day);
write('outbound/00f10014.bsy', fs.readFileSync(path.join(sourceDir, 'tests/data/binkd/session.bsy')),
      day);
write('outbound/00f1001e.hlo', 'files/big.zip\r\n', day);
write('outbound/00f10028.out', 'p'.repeat(42), day);
// All it lists is gone: no row, but a line below the table.
write('outbound/00f10032.flo', '^files/lost.zip\r\n', day);
write('outbound/00f1000a.pnt/00000001.out', 'p'.repeat(999), day);
// Addresses longer than the bundled example's: 2:5020/100.5 and
// 2:5020/1000.1000, which a phone's narrow column must not break.
write('outbound/139c0064.pnt/00000005.out', 'p'.repeat(77), day);
write('outbound/139c03e8.pnt/000003e8.out', 'p'.repeat(7), day);
write('outbound.003/00010002.out', 'p'.repeat(640), day);
write('outbound.003/00010007.out', 'p'.repeat(64), day);
fs.mkdirSync(path.join(root, 'www'));

const run = childProcess.spawnSync(quorvel, ['www/queue'], {cwd: root, encoding: 'latin1'});
assert.equal(run.status, 0, 'quorvel failed: ' + run.stderr);

// The rows of NAME.ASC, split into the table's fields (code page 437 read
// byte for byte; every text here is ASCII).
const asc = fs.readFileSync(path.join(root, 'www/queue.ASC'), 'latin1').split('\r\n');
const ascRows = asc.filter((l) => l.length === 79 && l.startsWith('\xB3 ') && /[0-9]/.test(l[2]))
                    .map((l) => [l.substr(2, 18), l.substr(20, 31), l.substr(52, 10),
                                 l.substr(63, 8), l.substr(73, 5)]);
assert.equal(ascRows.length, 10, asc.join('\n'));

const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync'];
const browserHome = path.join(root, 'home');
fs.mkdirSync(browserHome);
const browserEnv = Object.assign({}, process.env, {
  HOME: browserHome,
  XDG_CONFIG_HOME: path.join(browserHome, '.config'),
  XDG_CACHE_HOME: path.join(browserHome, '.cache'),
});

async function openPage(javaScriptEnabled, width) {
  let context;
  try {
    context = await chromium.launchPersistentContext(
        path.join(root, (javaScriptEnabled ? 'profile-js-' : 'profile-nojs-') + (width || 0)),
        {executablePath: executable, headless: true, args: launchArgs, env: browserEnv,
         javaScriptEnabled, timeout: 60000,
         viewport: width ? {width, height: 800} : undefined});
  } catch (e) {
    skip('chromium (' + executable + ') cannot start: ' + e.message.split('\n')[0]);
  }
  const requests = [];
  context.on('request', (r) => requests.push(r.url()));
  const page = context.pages()[0] || await context.newPage();
  const url = 'file://' + path.join(root, 'www/queue.html');
  await page.goto(url);
  return {context, page, requests, url};
}

function rowsOf(page) {
  return page.$$eval('tbody.rows tr', (rows) => rows.map(
      (r) => Array.from(r.cells).slice(0, 5).map((c) => c.textContent)));
}

async function main() {
  // With JavaScript.
  const {context, page, requests, url} = await openPage(true);
  assert.deepEqual(await rowsOf(page), ascRows);

  const color = (selector) => page.$eval(selector, (e) => getComputedStyle(e).color);
  const nameCell = (address) => page.evaluateHandle((a) =>
      Array.from(document.querySelectorAll('tbody.rows tr'))
          .find((r) => r.cells[0].textContent.trim() === a).cells[1], address);
  const colorOf = async (address) =>
      (await nameCell(address)).evaluate((e) => getComputedStyle(e).color);
  // color 44 31 32 37: highlight 32 (green, bold: light green), frame 31
  // (red, bold: light red), background 44 (blue).
  assert.equal(await colorOf('2:241/5.0'), 'rgb(85, 255, 85)');
  assert.equal(await colorOf('2:241/10.0'), 'rgb(255, 85, 85)');
  assert.equal(await page.$eval('body', (e) => getComputedStyle(e).backgroundColor),
               'rgb(0, 0, 170)');
  assert.equal(await color('td.bytes'), 'rgb(255, 255, 255)');

  // The hostile names are text, ran nothing and fetched nothing.
  assert.equal((await (await nameCell('2:241/20.0')).evaluate((e) => e.textContent)).trim(),
               hostile);
  assert.equal(await page.evaluate(() => 'pwned' in window), false);
  assert.equal(await page.$$eval('tbody img, tbody script', (e) => e.length), 0);

  // A click on "Bytes" sorts the rows of each zone area, a second the
  // other way; the zone areas and their bars keep their places.
  const bytesOf = async () => page.$$eval('tbody.rows', (bodies) => bodies.map(
      (b) => Array.from(b.rows).map((r) => Number(r.cells[3].textContent))));
  const before = await bytesOf();
  const ascending = before.map((a) => [...a].sort((x, y) => x - y));
  assert.notDeepEqual(before, ascending, 'the fixture must be out of order');
  await page.click('thead th:nth-child(4)');
  assert.deepEqual(await bytesOf(), ascending);
  await page.click('thead th:nth-child(4)');
  assert.deepEqual(await bytesOf(), ascending.map((a) => [...a].reverse()));
  assert.deepEqual(await page.$$eval('tbody.bar', (b) => b.map((e) => e.textContent.trim())),
                   ['Zone 2 - Europe', 'Zone 3 - Asia']);
  assert.equal(await page.evaluate(() => 'pwned' in window), false);
  await context.close();
  assert.deepEqual(requests, [url], 'requests: ' + requests.join(' '));

  // Without JavaScript the page holds the same table.
  const plain = await openPage(false);
  assert.deepEqual(await rowsOf(plain.page), ascRows);
  await plain.context.close();
  assert.deepEqual(plain.requests, [plain.url]);

  // On a phone and on a desktop: no horizontal scroll bar, every cell of
  // every row inside the window and big enough to read; on the phone the
  // date, bytes and files fold under the address, on the desktop a row is
  // one line.
  for (const width of [360, 400, 1200]) {
    const sized = await openPage(true, width);
    const layout = await sized.page.evaluate(
        () => ({
          scrollWidth: document.documentElement.scrollWidth,
          innerWidth: window.innerWidth,
          // The lines that each address takes: its text's boxes, by their tops.
          addressLines: Array.from(document.querySelectorAll('td.address')).map((c) => {
            const range = document.createRange();
            range.selectNodeContents(c);
            const tops = new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top)));
            return [c.textContent.trim(), tops.size];
          }),
          rows: Array.from(document.querySelectorAll('tbody.rows tr, #others tbody tr'))
                    .map((r) => Array.from(r.cells).map((c) => {
                      const b = c.getBoundingClientRect();
                      return {
                        left: b.left,
                        right: b.right,
                        top: b.top,
                        width: b.width,
                        height: b.height
                      };
                    })),
        }));
    assert.equal(layout.innerWidth, width);
    assert.ok(layout.scrollWidth <= width, width + ' px: the page is ' + layout.scrollWidth +
              ' px wide');
    assert.equal(layout.rows.length, ascRows.length + 1, 'the rows and the one without a row');
    assert.equal(layout.addressLines.length, ascRows.length + 1);
    for (const [address, lines] of layout.addressLines) {
      assert.equal(lines, 1, width + ' px: ' + address + ' breaks over ' + lines + ' lines');
    }
    for (const cells of layout.rows) {
      for (const c of cells) {
        assert.ok(c.left >= 0 && c.right <= width, width + ' px: a cell from ' + c.left + ' to ' +
                  c.right);
        assert.ok(c.width >= 16 && c.height >= 10, width + ' px: a cell of ' + c.width + 'x' +
                  c.height);
      }
    }
    for (const cells of layout.rows.slice(0, ascRows.length)) {
      const [address, name, date, bytes, files] = cells;
      if (width < 600) {
        assert.ok(date.top > address.top, 'the date below the address');
        assert.equal(date.top, bytes.top);
        assert.equal(date.top, files.top);
        assert.equal(name.top, address.top);
      } else {
        for (const c of [name, date, bytes, files]) assert.equal(c.top, address.top);
      }
    }
    assert.deepEqual(await rowsOf(sized.page), ascRows);
    await sized.context.close();
    assert.deepEqual(sized.requests, [sized.url]);
  }

  // For callers the page tells that calls fail and files are missing, but
  // not the paths on the disk nor what the sessions said; html_details
  // adds them.
  const written = fs.readFileSync(path.join(root, 'www/queue.html'), 'utf8');
  for (const hidden of ['gone.zip', 'lost.zip', 'Connection refused', root]) {
    assert.ok(!written.includes(hidden), 'the page shows ' + hidden);
  }
  assert.ok(
      written.includes('1 listed file missing') &&
      written.includes('calls failing (1 good, 2 failed)'));
  fs.appendFileSync(path.join(root, 'quorvel.cfg'), 'html_details yes\r\n');
  const detailed = childProcess.spawnSync(quorvel, ['www/queue'], {cwd: root, encoding: 'latin1'});
  assert.equal(detailed.status, 0, 'quorvel failed: ' + detailed.stderr);
  const details = fs.readFileSync(path.join(root, 'www/queue.html'), 'utf8');
  for (const shown
           of ['files/gone.zip', 'last call failed: Connection refused (1 good, 2 failed)']) {
    assert.ok(details.includes(shown), 'html_details yes: the page lacks ' + shown);
  }
  console.log(
      'ok: ' + ascRows.length + ' rows as in NAME.ASC, colours, escaping, sorting, ' +
      '360, 400 and 1200 px, details only with html_details, no request');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
