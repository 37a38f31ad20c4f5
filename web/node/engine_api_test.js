'use strict';
// The module's page API under Node with a scripted host: the fixed texts, a refused
// file, an open that the browser refuses (rejected or thrown), and calls that the
// page makes while the engine waits for the host, which must wait their turn.
//
// node engine_api_test.js MODULE
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {majorMinor} = require('../tests/support/project_version');

const modulePath = path.resolve(process.argv[2]);
const createSolvaneEngine = require(modulePath);
const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));

// A data file the engine accepts: a 48-byte header (magic "SVDS", the payload's
// offset at 36 and length at 40), then the payload.
function dataFile() {
  const payload = Buffer.from('stars and more stars');
  const header = Buffer.alloc(48);
  header.write('SVDS', 0, 'latin1');
  header.writeUInt32LE(48, 36);
  header.writeUInt32LE(payload.length, 40);
  return new Uint8Array(Buffer.concat([header, payload]));
}

async function newEngine(hostMethods) {
  const states = [];
  const host = Object.assign({showWindow: (state) => states.push(state)}, hostMethods);
  const engine = await createSolvaneEngine({host, wasmBinary});
  return {engine, states, last: () => states[states.length - 1]};
}

const cases = [];
function test(name, body) {
  cases.push({name, body});
}

test('texts are every fixed word of the window', async () => {
  const {engine, last} = await newEngine({});
  const texts = engine.texts();
  assert.strictEqual(texts.headings.length, 4);
  for (const key of ['caption', 'statusLabel', 'openFileButton', 'connectButton',
                     'disconnectButton', 'speedBox', 'uploadButton', 'closeDuringUpload']) {
    assert.ok(typeof texts[key] === 'string' && texts[key].length > 0, key);
  }
  assert.ok(texts.about.items.length > 0);
  // The titles carry the project's version.
  assert.strictEqual(texts.caption, 'Solvane Uploader ' + majorMinor + '. (www.solvane.example)');
  assert.strictEqual(texts.about.title, 'Solvane Uploader v. ' + majorMinor + '.');
  // The first state is there before any call: step 1, only Open file enabled.
  assert.strictEqual(last().step, 1);
  assert.deepStrictEqual(last().enabled, {openFile: true, connect: false, disconnect: false,
                                          speed: false, upload: false, finish: false});
});

test('a file of neither kind stays at step 1 with its name in the reason', async () => {
  const {engine, last} = await newEngine({});
  await engine.chooseFile('holiday photo.jpg', new Uint8Array([0xFF, 0xD8, 0xFF, 0xE0, 1, 2]));
  assert.strictEqual(last().step, 1);
  assert.match(last().fileStatus, /^Error: /);
  assert.match(last().fileDetail, /holiday photo\.jpg/);
});

for (const refusal of [
  {how: 'rejected', openPort: () => Promise.reject(new Error('Failed to open serial port.'))},
  {how: 'thrown', openPort: () => { throw new Error('Failed to open serial port.'); }},
  {how: 'answered', openPort: async () => ({ok: false, failure: 'in-use',
                                            error: 'Failed to open serial port.'})},
]) {
  test('an open the browser refuses (' + refusal.how + ') is explained at step 2', async () => {
    let writes = 0;
    const {engine, last} = await newEngine({openPort: refusal.openPort,
                                            write: async () => { ++writes; return true; }});
    await engine.chooseFile('stars.bin', dataFile());
    assert.strictEqual(last().step, 2, JSON.stringify(last()));
    await engine.connect(false);
    assert.strictEqual(last().step, 2);
    assert.match(last().connectionStatus, /^Error: /);
    assert.match(last().portDetail, /Another program may hold the port/);
    assert.match(last().portDetail, /Failed to open serial port\./);
    assert.ok(last().enabled.connect);
    assert.strictEqual(writes, 0);
  });
}

test('the maker\'s catalogue: offered in order, a file checked before it is taken', async () => {
  const crypto = require('crypto');
  const offers = [];
  const {engine, last} = await newEngine({showCatalogue: (offer) => offers.push(offer)});
  const file = dataFile();
  const sha256 = crypto.createHash('sha256').update(file).digest('hex');
  const entry = (entryPath, extra) => Object.assign({
    path: entryPath, kind: 'data', product: 0, deviceTypes: [2], version: '00.00.00.00',
    size: file.length, sha256, date: '2027-01-05T10:00:00Z'}, extra);
  await engine.loadCatalogue(JSON.stringify({format: 1, entries: [
    entry('data/stars.dat', {notes: {en: '<i>new</i> stars'}}),
    entry('../stars.dat'),
  ]}));
  const offer = offers[offers.length - 1];
  assert.strictEqual(offer.shown, true);
  assert.deepStrictEqual(offer.entries.map((e) => [e.index, e.product, e.note, e.forDevice]),
                         [[0, 'Astronomical data for the Quenda handset', '<i>new</i> stars', true]]);
  assert.deepStrictEqual(offer.problems, [
    'Catalogue entry 2 (../stars.dat) left out: its path leaves the catalogue\'s folder.']);
  assert.strictEqual(await engine.catalogueFetch(5), null);
  // Other bytes are refused and the window keeps no file.
  assert.deepStrictEqual(await engine.catalogueFetch(0), {path: 'data/stars.dat', size: file.length});
  assert.strictEqual(await engine.catalogueFetch(0), null);  // one fetch at a time
  await engine.catalogueFetchProgress(10);
  assert.deepStrictEqual(offers[offers.length - 1].progress, {done: 10, total: file.length, shown: true});
  const tampered = file.slice();
  tampered[file.length - 1] ^= 1;
  await engine.catalogueFetched(tampered);
  assert.strictEqual(offers[offers.length - 1].status,
                     'Refused: the file on the site is not the one the catalogue lists.');
  assert.strictEqual(last().fileStatus, '');
  // The listed bytes are taken as a chosen file, named by the path's last part.
  await engine.catalogueFetch(0);
  await engine.catalogueFetched(file);
  assert.strictEqual(last().fileStatus, 'File validated: Astronomical data for Solvane Quenda');
  assert.match(await engine.report('node'), /^  Name: +stars\.dat$/m);
  assert.strictEqual(offers[offers.length - 1].status, '');
  // The page's language reaches the offer's words.
  await engine.setLanguage(['de']);
  assert.strictEqual(offers[offers.length - 1].entries[0].product,
                     'Astronomische Daten für die Handsteuerbox Quenda');
});

test('calls made while the engine waits for the host wait their turn', async () => {
  let releaseOpen;
  let inside = 0;
  let overlapped = false;
  const order = [];
  const enter = (what) => {
    order.push(what);
    if (++inside > 1) overlapped = true;
  };
  const leave = () => { --inside; };
  const {engine, last} = await newEngine({
    openPort: (baud) => {
      enter('open ' + baud);
      return new Promise((resolve) => { releaseOpen = () => { leave(); resolve({ok: true}); }; });
    },
    write: async () => { enter('write'); leave(); return true; },
    close: async () => { enter('close'); leave(); },
  });
  await engine.chooseFile('stars.bin', dataFile());
  const connected = engine.connect(true);
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.ok(releaseOpen, 'the host was asked to open');
  // The page goes on ticking and a stray byte arrives; a disconnect is pressed.
  const later = [engine.tick(), engine.received(new Uint8Array([0x00])), engine.tick(),
                 engine.disconnect()];
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepStrictEqual(order, ['open 115200']);
  releaseOpen();
  await connected;
  await Promise.all(later);
  assert.strictEqual(overlapped, false);
  // Opened, settled 500 ms, the first request written; then the disconnect closed it.
  assert.deepStrictEqual(order, ['open 115200', 'write', 'close']);
  assert.strictEqual(last().connectionStatus, 'Connection closed');
});

(async () => {
  let failed = 0;
  for (const c of cases) {
    try {
      await c.body();
      console.log('[  OK  ] ' + c.name);
    } catch (error) {
      ++failed;
      console.log('[ FAIL ] ' + c.name + '\n' + (error.stack || error));
    }
  }
  console.log(failed === 0 ? 'PASS: ' + cases.length + ' cases' : 'FAIL: ' + failed + ' of ' + cases.length);
  process.exit(failed === 0 ? 0 : 1);
})();
