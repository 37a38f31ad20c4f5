// Starts the page: the engine module with the Web Serial host, the window, the
// 200 ms heartbeat, and the user's actions (clicks, keys, a dropped file).
"use strict";

const kHeartBeatMs = 200;

// Calls into the module one at a time: a call may wait inside the engine (the
// pause after opening the port), and the next one must not start meanwhile.
class EngineQueue {
  constructor(engine) {
    this.engine = engine;
    this.last = Promise.resolve();
  }
  call(name, ...args) {
    const run = () => this.engine[name](...args);
    this.last = this.last.then(run, run);
    return this.last;
  }
}

function showLoadFailure(error) {
  const line = document.getElementById("loadFailure");
  line.textContent = SolvanePageTexts.loadFailure + String((error && error.message) || error);
  line.hidden = false;
}

function showNoSerialPage(texts) {
  document.title = texts ? texts.caption : document.title;
  document.getElementById("noSerialCaption").textContent = texts ? texts.caption : "";
  document.getElementById("noSerialText").textContent = SolvanePageTexts.noSerialText;
  fillList(document.getElementById("noSerialBrowsers"), SolvanePageTexts.noSerialBrowsers);
  document.getElementById("noSerialElse").textContent = SolvanePageTexts.noSerialElse;
  document.getElementById("noSerial").hidden = false;
  // No dead buttons: the window is not shown at all.
  document.getElementById("window").remove();
}

async function startPage() {
  const serial = navigator.serial;
  let queue = null;
  let view = null;
  const host = new WebSerialHost(serial || new EventTarget(), {
    received: (bytes) => queue.call("received", bytes),
    lost: (reason) => queue.call("portLost", reason),
  });
  const engine = await createSolvaneEngine({
    host: {
      openPort: (baud) => host.openPort(baud),
      setSpeed: (baud) => host.setSpeed(baud),
      write: (bytes) => host.write(bytes),
      close: () => host.close(),
      showWindow: (state) => view && view.show(state),
    },
  });
  const texts = engine.texts();
  if (!serial) {
    showNoSerialPage(texts);
    return;
  }
  queue = new EngineQueue(engine);
  view = new UploaderWindow(document, texts);
  view.showTexts();
  document.getElementById("window").hidden = false;
  wireActions(view, queue, host);
  setInterval(() => queue.call("tick"), kHeartBeatMs);
  await queue.call("showCurrent");
  document.documentElement.dataset.ready = "true";
}

function wireActions(view, queue, host) {
  const byId = (id) => document.getElementById(id);
  const fileInput = byId("fileInput");
  const chooseFile = async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    await queue.call("chooseFile", file.name, bytes);
  };
  byId("openFile").addEventListener("click", () => fileInput.click());
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length === 1) {
      chooseFile(fileInput.files[0]);
    }
    fileInput.value = "";
  });
  byId("connect").addEventListener("click", async () => {
    // The chooser is the browser's; dismissing it leaves step 2 as it was.
    if (!(await host.choosePort())) {
      return;
    }
    view.showChosenPort(host.chosenPortInfo());
    await queue.call("connect", byId("fastSpeed").checked);
  });
  byId("disconnect").addEventListener("click", () => queue.call("disconnect"));
  byId("startUpload").addEventListener("click", () => queue.call("upload"));
  byId("finishDisconnect").addEventListener("click", () => queue.call("finish"));
  byId("about").addEventListener("click", () => byId("aboutBox").showModal());

  // A file dropped anywhere on the page while step 1 takes one.
  document.addEventListener("dragover", (event) => {
    if (!byId("openFile").disabled) {
      event.preventDefault();
    }
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const files = event.dataTransfer ? event.dataTransfer.files : [];
    if (!byId("openFile").disabled && files.length === 1) {
      chooseFile(files[0]);
    }
  });

  // Leaving mid-upload can leave the device needing the upload again: ask first.
  window.addEventListener("beforeunload", (event) => {
    if (view.uploading) {
      event.preventDefault();
      event.returnValue = view.texts.closeDuringUpload;
      return view.texts.closeDuringUpload;
    }
    return undefined;
  });

  // Offline once visited, when served from a web site.
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
}

startPage().catch(showLoadFailure);
