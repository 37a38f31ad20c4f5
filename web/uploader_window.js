// The window of the web page: shows what the engine module decides (the step, the
// enabled controls, the status lines and the lines below them, the progress) and
// hands the user's actions to it. It decides nothing about the device itself.
'use strict';

// The controls that follow the step, by the role the module names them with.
const kRoleControls = {
    openFile: ['openFile'],
    connect: ['connect', 'connectUsb'],
    disconnect: ['disconnect'],
    speed: ['fastSpeed'],
    upload: ['startUpload'],
    finish: ['finishDisconnect', 'finishReport'],
};
// "Save report..." beside each line below a status, shown while it explains an error.
const kReportBeside = {file: 'fileReport', port: 'portReport', upload: 'uploadReport'};
const kReportButtons = [...Object.values(kReportBeside), 'finishReport'];

// The control that takes the keyboard when the module says so, by the module's
// name for it; Connect is whichever of the two Connect buttons the page shows.
const kFocusControls = {
    openFile: ['openFile'],
    connect: ['connect', 'connectUsb'],
    upload: ['startUpload'],
    finish: ['finishDisconnect'],
    disconnect: ['disconnect'],
};

class UploaderWindow {
    // translate: one of the page's own texts (web/page_texts.js) in the window's language.
    constructor(doc, texts, translate = (text) => text) {
        this.doc = doc;
        this.texts = texts;
        this.translate = translate;
        this.step = -1;
        this.focusMoves = -1;
        this.closeAsks = false;
        this.byId = (id) => doc.getElementById(id);
    }

    showTexts() {
        const t = this.texts;
        const tr = this.translate;
        const page = SolvanePageTexts;
        this.doc.documentElement.lang = t.language;
        this.doc.title = t.caption;
        this.showLanguages();
        this.byId('caption').textContent = t.caption;
        this.byId('about').textContent = t.aboutButton;
        for (let i = 0; i < 4; ++i) {
            this.byId('heading' + (i + 1)).textContent = t.headings[i];
        }
        for (const label of this.doc.querySelectorAll('.status-label')) {
            label.textContent = t.statusLabel;
        }
        this.byId('portLabel').textContent = t.portLabel;
        this.byId('openFile').textContent = t.openFileButton;
        this.byId('connect').textContent = t.connectButton;
        this.byId('connectUsb').textContent = t.usb.connectButton;
        this.byId('usbChooserNote').textContent = t.usb.chooserNote;
        this.byId('disconnect').textContent = t.disconnectButton;
        this.byId('fastSpeedLabel').textContent = t.speedBox;
        this.byId('startUpload').textContent = t.uploadButton;
        this.byId('finishDisconnect').textContent = t.disconnectButton;
        for (const id of kReportButtons) {
            this.byId(id).textContent = t.saveReportButton;
        }
        this.byId('chooserNote').textContent = tr(page.chooserNote);
        const about = t.about;
        this.byId('aboutTitle').textContent = about.title;
        this.byId('aboutPurpose').textContent = about.purpose;
        fillList(this.byId('aboutItems'), about.items);
        this.byId('aboutCredit').textContent = about.credit;
        const web = this.byId('aboutWeb');
        web.textContent = about.webHost;
        web.href = about.webAddress;
        this.byId('aboutClose').textContent = tr(page.aboutClose);
        this.byId('aboutBox').setAttribute('aria-label', about.caption);
    }

    // The language menu: each language by its own name, the one shown chosen.
    showLanguages() {
        const menu = this.byId('language');
        menu.replaceChildren();
        for (const language of this.texts.languages) {
            const option = this.doc.createElement('option');
            option.value = language.code;
            option.textContent = language.name;
            option.lang = language.code;
            option.selected = language.code === this.texts.language;
            menu.append(option);
        }
        menu.setAttribute('aria-label', this.texts.languageLabel);
        menu.title = this.texts.languageLabel;
    }

    // Everything the module decided, as one picture.
    show(state) {
        for (const [role, ids] of Object.entries(kRoleControls)) {
            const enabled = Boolean(state.enabled && state.enabled[role]);
            for (const id of ids) {
                this.byId(id).disabled = !enabled;
            }
        }
        this.setLine('fileStatus', state.fileStatus);
        this.setLine('connectionStatus', state.connectionStatus);
        this.setLine('uploadStatus', state.uploadStatus);
        this.setDetail('fileDetail', state.fileDetail);
        this.setDetail('portDetail', state.portDetail);
        this.setDetail('uploadDetail', state.uploadDetail);
        this.byId('port').value = state.portDescription;
        this.showReportButtons(state);
        this.showProgress(state.progress);
        this.closeAsks = Boolean(state.closeAsks);
        if (state.step !== this.step) {
            this.enterStep(state.step);
        }
        if (state.focusMoves !== this.focusMoves) {
            this.focusMoves = state.focusMoves;
            this.moveFocus(kFocusControls[state.focus]);
        }
    }

    // Beside each error's explanation (step 4's follows the step).
    showReportButtons(state) {
        const errors = state.errorDetails || {};
        for (const [line, id] of Object.entries(kReportBeside)) {
            this.byId(id).hidden = !errors[line];
        }
    }

    enterStep(step) {
        this.step = step;
        for (let i = 1; i <= 4; ++i) {
            const section = this.byId('step' + i);
            section.classList.toggle('current', i === step);
            if (i === step) {
                section.setAttribute('aria-current', 'step');
            } else {
                section.removeAttribute('aria-current');
            }
        }
    }

    // The About box keeps the keyboard while it is open, as a modal box does.
    moveFocus(ids) {
        const control = (ids || []).map((id) => this.byId(id)).find((c) => c && !c.hidden);
        if (control && !this.byId('aboutBox').open) {
            control.focus();
        }
    }

    setLine(id, text) {
        if (typeof text === 'string') {
            this.byId(id).value = text;
        }
    }

    // The reason and the fix below a status line, one paragraph a line; hidden when none.
    setDetail(id, text) {
        const list = (text || '').split('\n').filter((line) => line);
        const detail = this.byId(id);
        const now = list.join('\n');
        if (detail.dataset.shown === now) {
            return;
        }
        detail.dataset.shown = now;
        detail.replaceChildren(
            ...list.map((line) => {
                const p = this.doc.createElement('p');
                p.textContent = line;
                return p;
            }),
        );
        detail.hidden = list.length === 0;
    }

    // In the engine's own units, as the model has the bar drawn.
    showProgress(progress) {
        const bar = this.byId('progress');
        bar.max = progress.barMaximum;
        bar.value = progress.barValue;
    }
}

function fillList(list, items) {
    list.replaceChildren(
        ...(items || []).map((text) => {
            const item = list.ownerDocument.createElement('li');
            item.textContent = text;
            return item;
        }),
    );
}

// Tab and Shift+Tab go round the controls of a modal box, as in the desktop's
// About box, instead of leaving it for the browser's own controls.
function keepTabInside(box) {
    box.addEventListener('keydown', (event) => {
        if (event.key !== 'Tab') {
            return;
        }
        const controls = [...box.querySelectorAll('a[href], button:not([disabled])')];
        if (controls.length === 0) {
            return;
        }
        const first = controls[0];
        const last = controls[controls.length - 1];
        const active = box.ownerDocument.activeElement;
        if (!event.shiftKey && active === last) {
            event.preventDefault();
            first.focus();
        } else if (event.shiftKey && active === first) {
            event.preventDefault();
            last.focus();
        }
    });
}
