// Step 1's offer from the maker's catalogue, as the engine module describes it:
// the entries (each a button: product, version, date, the note, and whether it is
// for the connected device), the lines about what could not be used, and the
// fetch's progress and outcome. Every text goes in as text, never as markup: a
// catalogue is data.
'use strict';

class CatalogueView {
    constructor(doc) {
        this.doc = doc;
        this.byId = (id) => doc.getElementById(id);
        this.state = null;
        this.openFileEnabled = true;
        this.onChoose = () => {};
    }

    // The window's state: entries are chosen when a file may be opened.
    windowShown(windowState) {
        this.openFileEnabled = windowState.enabled.openFile;
        if (this.state) {
            this.show(this.state);
        }
    }

    show(state) {
        this.state = state;
        this.byId('catalogue').hidden = !state.shown;
        this.byId('catalogueHeading').textContent = state.heading;
        this.byId('catalogueHeading').hidden = state.entries.length === 0;
        this.showEntries(state);
        const problems = this.byId('catalogueProblems');
        problems.replaceChildren(...state.problems.map((text) => this.item(text)));
        problems.hidden = state.problems.length === 0;
        const progress = this.byId('catalogueProgress');
        progress.hidden = !state.progress.shown;
        progress.max = Math.max(state.progress.total, 1);
        progress.value = Math.min(state.progress.done, progress.max);
        const status = this.byId('catalogueStatus');
        status.textContent = state.status;
        status.hidden = state.status === '';
        status.classList.toggle('error', state.statusIsError);
    }

    showEntries(state) {
        const list = this.byId('catalogueEntries');
        const focused = this.doc.activeElement && this.doc.activeElement.dataset
            ? this.doc.activeElement.dataset.entry
            : undefined;
        const rows = state.entries.map((entry) => {
            const button = this.doc.createElement('button');
            button.type = 'button';
            button.className = 'catalogue-entry' + (entry.forDevice ? '' : ' not-for-device');
            button.dataset.entry = String(entry.index);
            button.disabled = state.fetching || !this.openFileEnabled;
            button.append(this.span('entry-product', entry.product),
                          this.span('entry-version', entry.version),
                          this.span('entry-date', entry.date));
            if (entry.mark) {
                button.append(this.span('entry-mark', entry.mark));
            }
            if (entry.note) {
                button.append(this.span('entry-note', entry.note));
            }
            button.addEventListener('click', () => this.onChoose(entry.index));
            const row = this.doc.createElement('li');
            row.append(button);
            return row;
        });
        list.replaceChildren(...rows);
        if (focused !== undefined) {
            const again = list.querySelector('[data-entry="' + focused + '"]');
            if (again && !again.disabled) {
                again.focus();
            }
        }
    }

    span(className, text) {
        const span = this.doc.createElement('span');
        span.className = className;
        span.textContent = text;
        return span;
    }

    item(text) {
        const li = this.doc.createElement('li');
        li.textContent = text;
        return li;
    }
}
