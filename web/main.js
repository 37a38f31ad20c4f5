// Starts the page: the engine module with the Web Serial host, the window, the
// 200 ms heartbeat, and the user's actions (clicks, keys, a dropped file).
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
    fillList(document.getElementById('noSerialBrowsers'), SolvanePageTexts.noSerialBrowsers);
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
    let engine = null;
    let view = null;
    let lastState = null;  // the module shows its first state while it starts
    const host = new WebSerialHost(serial || new EventTarget(), {
        received: (bytes) => engine.received(bytes),
        lost: (reason) => engine.portLost(reason),
    });
    engine = await createSolvaneEngine({
        host: {
            openPort: (baud) => host.openPort(baud),
            setSpeed: (baud) => host.setSpeed(baud),
            write: (bytes) => host.write(bytes),
            close: () => host.close(),
            showWindow: (state) => {
                lastState = state;
                if (view) {
                    view.show(state);
                }
            },
        },
    });
    await engine.setLanguage(preferredLanguages());
    const texts = engine.texts();
    const translate = (text) => engine.translate(text);
    if (!serial) {
        showNoSerialPage(texts, translate);
        return;
    }
    view = new UploaderWindow(document, texts, translate);
    view.showTexts();
    document.getElementById('window').hidden = false;
    if (lastState) {
        view.show(lastState);
    }
    wireActions(view, engine, host);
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

function wireActions(view, engine, host) {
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
    byId('connect').addEventListener('click', async () => {
        // The chooser is the browser's; dismissing it leaves step 2 as it was.
        if (!(await host.choosePort())) {
            return;
        }
        const info = host.chosenPortInfo();
        engine.portChosen(info ? SolvanePageTexts.portInfo(info) : '');  // translated when shown
        await engine.connect(byId('fastSpeed').checked);
    });
    byId('disconnect').addEventListener('click', () => engine.disconnect());
    byId('startUpload').addEventListener('click', () => engine.upload());
    byId('finishDisconnect').addEventListener('click', () => engine.finish());
    byId('about').addEventListener('click', () => byId('aboutBox').showModal());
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
