// The window of the web page: shows what the engine module decides (the step, the
// enabled controls, the status lines and the lines below them, the progress) and
// hands the user's actions to it. It decides nothing about the device itself.
"use strict";

// The controls that follow the step, by the role the module names them with.
const kRoleControls = {
  openFile: ["openFile"],
  port: [],
  connect: ["connect"],
  disconnect: ["disconnect"],
  fastSpeed: ["fastSpeed"],
  upload: ["startUpload"],
  finish: ["finishDisconnect"],
};
// Where the keyboard goes when a step begins, as in the desktop window.
const kFirstOfStep = ["openFile", "connect", "startUpload", "finishDisconnect"];

class UploaderWindow {
  constructor(doc, texts) {
    this.doc = doc;
    this.texts = texts;
    this.step = -1;
    this.uploading = false;
    this.byId = (id) => doc.getElementById(id);
  }

  showTexts() {
    const t = this.texts;
    const page = SolvanePageTexts;
    this.doc.title = t.caption;
    this.byId("caption").textContent = t.caption;
    this.byId("about").textContent = t.about;
    for (let i = 0; i < 4; ++i) {
      this.byId("heading" + (i + 1)).textContent = t.headings[i];
    }
    for (const label of this.doc.querySelectorAll(".status-label")) {
      label.textContent = t.statusLabel;
    }
    this.byId("portLabel").textContent = t.portLabel;
    this.byId("openFile").textContent = t.openFile;
    this.byId("connect").textContent = t.connect;
    this.byId("disconnect").textContent = t.disconnect;
    this.byId("fastSpeedLabel").textContent = t.fastSpeed;
    this.byId("startUpload").textContent = t.startUpload;
    this.byId("finishDisconnect").textContent = t.disconnect;
    this.byId("chooserNote").textContent = page.chooserNote;
    this.byId("port").value = page.noPortChosen;
    this.byId("aboutTitle").textContent = t.aboutTitle;
    this.byId("aboutPurpose").textContent = t.aboutPurpose;
    fillList(this.byId("aboutItems"), t.aboutItems);
    this.byId("aboutCredit").textContent = t.aboutCredit;
    this.byId("aboutWeb").textContent = t.webAddress || "";
    this.byId("aboutClose").textContent = page.aboutClose;
    this.byId("aboutBox").setAttribute("aria-label", t.aboutCaption || t.aboutTitle);
  }

  // Everything the module decided, as one picture.
  show(state) {
    for (const [role, ids] of Object.entries(kRoleControls)) {
      const enabled = Boolean(state.enabled && state.enabled[role]);
      for (const id of ids) {
        this.byId(id).disabled = !enabled;
      }
    }
    this.setLine("fileStatus", state.fileStatus);
    this.setLine("connectionStatus", state.connectionStatus);
    this.setLine("uploadStatus", state.uploadStatus);
    this.setDetail("fileDetail", state.fileDetail);
    this.setDetail("portDetail", state.connectionDetail);
    this.setDetail("uploadDetail", state.uploadDetail);
    this.showProgress(state.progress);
    this.uploading = Boolean(state.uploading);
    if (state.step !== this.step) {
      this.enterStep(state.step);
    }
  }

  showChosenPort(info) {
    this.byId("port").value = info ? SolvanePageTexts.portInfo(info) : SolvanePageTexts.noPortChosen;
  }

  enterStep(step) {
    this.step = step;
    for (let i = 0; i < 4; ++i) {
      const section = this.byId("step" + (i + 1));
      section.classList.toggle("current", i === step);
      if (i === step) {
        section.setAttribute("aria-current", "step");
      } else {
        section.removeAttribute("aria-current");
      }
    }
    const first = this.byId(kFirstOfStep[step] || "");
    if (first && !first.disabled && !this.byId("aboutBox").open) {
      first.focus();
    }
  }

  setLine(id, text) {
    if (typeof text === "string") {
      this.byId(id).value = text;
    }
  }

  // The reason and the fix below a status line, one paragraph each; hidden when none.
  setDetail(id, lines) {
    const list = Array.isArray(lines) ? lines.filter((l) => l) : lines ? [lines] : [];
    const detail = this.byId(id);
    const now = list.join("\n");
    if (detail.dataset.shown === now) {
      return;
    }
    detail.dataset.shown = now;
    detail.replaceChildren(
      ...list.map((line) => {
        const p = this.doc.createElement("p");
        p.textContent = line;
        return p;
      }),
    );
    detail.hidden = list.length === 0;
  }

  showProgress(progress) {
    const bar = this.byId("progress");
    if (!progress || !progress.total) {
      bar.max = 1;
      bar.value = progress && progress.total === 0 && progress.done > 0 ? 1 : 0;
      return;
    }
    bar.max = progress.total;
    bar.value = Math.min(progress.done, progress.total);
  }
}

function fillList(list, items) {
  list.replaceChildren(
    ...(items || []).map((text) => {
      const item = list.ownerDocument.createElement("li");
      item.textContent = text;
      return item;
    }),
  );
}
