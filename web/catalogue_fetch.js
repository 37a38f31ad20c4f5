// Fetches the maker's catalogue from beside the hosted page, and the file of the
// entry the user chose, from the page's own origin only. What to offer, in which
// order, whether the bytes are the listed ones and every word shown are the
// engine module's (app/catalogue_offer.*); this file only moves bytes.
'use strict';

const kCatalogueName = 'catalogue.json';
// The progress bar is told at most this often.
const kProgressEveryMs = 100;

// Only a hosted page has a site to fetch from; from disk (or the single file) the
// page makes no request at all.
function catalogueSiteUrl() {
    return location.protocol === 'https:' || location.protocol === 'http:'
        ? new URL(kCatalogueName, location.href)
        : null;
}

// The catalogue's text, or null when there is none (or no site, or no answer):
// the page is then as it is without one.
async function fetchCatalogueText() {
    const url = catalogueSiteUrl();
    if (!url) {
        return null;
    }
    try {
        const response = await fetch(url, {cache: 'no-cache', credentials: 'same-origin'});
        return response.ok ? await response.text() : null;
    } catch (e) {
        return null;
    }
}

// An entry's file: {bytes} or {failure, status, done}. Its path is relative to the
// catalogue and was checked by the module; the address is checked once more here
// against this page's origin and the catalogue's folder.
async function fetchEntryFile(path, size, onProgress) {
    const base = catalogueSiteUrl();
    const url = base ? new URL(path, base) : null;
    const folder = base ? base.pathname.slice(0, base.pathname.lastIndexOf('/') + 1) : '';
    if (!url || url.origin !== location.origin || !url.pathname.startsWith(folder)) {
        return {failure: 'elsewhere'};
    }
    let response;
    try {
        response = await fetch(url, {cache: 'no-cache', credentials: 'same-origin'});
    } catch (e) {
        return {failure: 'offline'};
    }
    if (!response.ok) {
        return {failure: 'status', status: response.status};
    }
    const pieces = [];
    let done = 0;
    let toldAt = 0;
    try {
        const reader = response.body.getReader();
        for (;;) {
            const {value, done: ended} = await reader.read();
            if (ended) {
                break;
            }
            pieces.push(value);
            done += value.length;
            // More than listed is not the listed file: no need to read it all.
            if (done > size) {
                reader.cancel();
                break;
            }
            if (Date.now() - toldAt >= kProgressEveryMs) {
                toldAt = Date.now();
                onProgress(done);
            }
        }
    } catch (e) {
        return {failure: 'cut', done};
    }
    const bytes = new Uint8Array(done);
    let at = 0;
    for (const piece of pieces) {
        bytes.set(piece, at);
        at += piece.length;
    }
    onProgress(done);
    return {bytes};
}

// Loads the catalogue into the module, and fetches an entry when the view says
// it was chosen.
async function startCatalogue(engine, view) {
    view.onChoose = async (index) => {
        const order = await engine.catalogueFetch(index);
        if (!order) {
            return;
        }
        const got = await fetchEntryFile(order.path, order.size,
                                         (done) => engine.catalogueFetchProgress(done));
        if (got.bytes) {
            await engine.catalogueFetched(got.bytes);
        } else {
            await engine.catalogueFetchFailed(got.failure, got.status, got.done);
        }
    };
    const text = await fetchCatalogueText();
    if (text !== null) {
        await engine.loadCatalogue(text);
    }
}
