// Starts the page: the engine module with its two hosts (the browser's serial ports,
// and USB adapters the page drives itself over WebUSB: the same host over either),
// the window, the 200 ms heartbeat, and the user's actions (clicks, keys, a dropped
// file).
'use strict';

const kHeartBeatMs = 200;
// Where the page remembers the language the user chose from its menu.
const kLanguageKey = 'solvane.language';

// The language chosen before, else the browser's preferred languages.
function preferredLanguages() {
    try {
        const chosen = localStorage.getItem(kLanguageKey);
        if (chosen) {
            return [chosen];
        }
    } catch (e) {
        // Storage may be refused (a private window, a page opened from a file).
    }
    return navigator.languages && navigator.languages.length
        ? Array.from(navigator.languages)
        : [navigator.language || 'en'];
}

function rememberLanguage(code) {
    try {
        localStorage.setItem(kLanguageKey, code);
    } catch (e) {
        // Not remembered: the page still shows the language now.
    }
}

function showLoadFailure(error) {
    const line = document.getElementById('loadFailure');
    line.textContent = SolvanePageTexts.loadFailure + String((error && error.message) || error);
    line.hidden = false;
}

function showNoSerialPage(texts, tr) {
    document.documentElement.lang = texts ? texts.language : 'en';
    document.title = texts ? texts.caption : document.title;
    document.getElementById('noSerialCaption').textContent = texts ? texts.caption : '';
    document.getElementById('noSerialText').textContent = tr(SolvanePageTexts.noSerialText);
    const browsers = SolvanePageTexts.noSerialBrowsers.map((text) => tr(text));
    fillList(document.getElementById('noSerialBrowsers'), browsers);
    document.getElementById('noSerialElse').textContent = tr(SolvanePageTexts.noSerialElse);
    document.getElementById('noSerial').hidden = false;
    // No dead buttons: neither the window nor its About box is there at all.
    document.getElementById('window').remove();
    document.getElementById('aboutBox').remove();
}

// The module queues calls into the engine itself: a call may wait inside it (the
// pause after opening the port) and the next one starts only after it.
async function startPage() {
    const serial = navigator.serial;
    const usb = navigator.usb;
    let engine = null;
    let view = null;
    let lastState = null;  // the module shows its first state while it starts
    const catalogue = new CatalogueView(document);
    const events = {
        received: (bytes) => engine.received(bytes),
        lost: (reason) => engine.portLost(reason),
    };
    // The engine talks to whichever host Connect last chose a port with.
    const ports = {
        serialHost: new WebSerialHost(serial || new EventTarget(), events),
        usbHost: usb ? new WebSerialHost(new UsbSerial(usb), events) : null,
    };
    ports.current = ports.serialHost;
    engine = await createSolvaneEngine({
        host: {
            openPort: (baud) => ports.current.openPort(baud),
            setSpeed: (baud) => ports.current.setSpeed(baud),
            write: (bytes) => ports.current.write(bytes),
            close: () => ports.current.close(),
            showWindow: (state) => {
                lastState = state;
                if (view) {
                    view.show(state);
                    catalogue.windowShown(state);
                }
            },
            showCatalogue: (state) => catalogue.show(state),
        },
    });
    await engine.setLanguage(preferredLanguages());
    const texts = engine.texts();
    const translate = (text) => engine.translate(text);
    if (!serial && !usb) {
        showNoSerialPage(texts, translate);
        return;
    }
    view = new UploaderWindow(document, texts, translate);
    view.showTexts();
    showPortChoices(Boolean(serial), Boolean(usb));
    document.getElementById('window').hidden = false;
    if (lastState) {
        view.show(lastState);
    }
    wireActions(view, engine, ports);
    startCatalogue(engine, catalogue);
    // A tick waits its turn behind a busy engine; ticks are not piled up behind it.
    let ticking = false;
    setInterval(() => {
        if (!ticking) {
            ticking = true;
            engine.tick().finally(() => {
                ticking = false;
            });
        }
    }, kHeartBeatMs);
    document.documentElement.dataset.ready = 'true';
    performance.mark('solvane-ready');  // read by the benchmarks
}

// The support report as a download: a blob: URL made in the page, no request.
async function saveReport(engine, fileName) {
    const text = await engine.report(navigator.userAgent);
    const url = URL.createObjectURL(new Blob([text], {type: 'text/plain;charset=utf-8'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    // The download has taken the text once the click is handled.
    setTimeout(() => URL.revokeObjectURL(url), 0);
}

// Connect where the browser has serial ports, Connect over USB where it has WebUSB
// (Android's Chrome offers few USB adapters as serial ports): both where both are.
function showPortChoices(hasSerial, hasUsb) {
    for (const id of ['connect', 'chooserNote']) {
        document.getElementById(id).hidden = !hasSerial;
    }
    for (const id of ['connectUsb', 'usbChooserNote']) {
        document.getElementById(id).hidden = !hasUsb;
    }
}

function wireActions(view, engine, ports) {
    const byId = (id) => document.getElementById(id);
    byId('language').addEventListener('change', async () => {
        const code = byId('language').value;
        rememberLanguage(code);
        // The module shows the window again in the new words.
        await engine.setLanguage([code]);
        view.texts = engine.texts();
        view.showTexts();
    });
    const fileInput = byId('fileInput');
    const chooseFile = async (file) => {
        const bytes = new Uint8Array(await file.arrayBuffer());
        await engine.chooseFile(file.name, bytes);
    };
    byId('openFile').addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', () => {
        if (fileInput.files.length === 1) {
            chooseFile(fileInput.files[0]);
        }
        fileInput.value = '';
    });
    const connectThrough = async (host, overUsb) => {
        // The chooser is the browser's; the module says what its refusal means.
        if (!(await host.choosePort())) {
            await engine.portNotChosen(overUsb, host.chooserRefusal);
            return;
        }
        ports.current = host;
        engine.portOverUsb(overUsb);
        const info = host.chosenPortInfo();
        engine.portChosen(info ? SolvanePageTexts.portInfo(info) : '');  // translated when shown
        await engine.connect(byId('fastSpeed').checked);
    };
    byId('connect').addEventListener('click', () => connectThrough(ports.serialHost, false));
    if (ports.usbHost) {
        byId('connectUsb').addEventListener('click', () => connectThrough(ports.usbHost, true));
    }
    byId('disconnect').addEventListener('click', () => engine.disconnect());
    byId('startUpload').addEventListener('click', () => engine.upload());
    byId('finishDisconnect').addEventListener('click', () => engine.finish());
    byId('about').addEventListener('click', () => byId('aboutBox').showModal());
    for (const id of kReportButtons) {
        byId(id).addEventListener('click', () => saveReport(engine, view.texts.reportFileName));
    }
    keepTabInside(byId('aboutBox'));

    // A file dropped anywhere on the page while step 1 takes one.
    document.addEventListener('dragover', (event) => {
        if (!byId('openFile').disabled) {
            event.preventDefault();
        }
    });
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        const files = event.dataTransfer ? event.dataTransfer.files : [];
        if (!byId('openFile').disabled && files.length === 1) {
            chooseFile(files[0]);
        }
    });

    // Leaving mid-upload can leave the device needing the upload again: ask first.
    window.addEventListener('beforeunload', (event) => {
        if (view.closeAsks) {
            event.preventDefault();
            event.returnValue = view.texts.closeDuringUpload;
            return view.texts.closeDuringUpload;
        }
        return undefined;
    });

    // Offline once visited, when served from a web site.
    if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
        navigator.serviceWorker.register('sw.js').catch(() => {});
    }
}

startPage().catch(showLoadFailure);
