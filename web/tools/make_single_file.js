// Makes the page that works opened from disk: the hosted folder's index.html with
// its style sheet, its scripts and the engine (WebAssembly inside) written into it,
// the icon as a data address, and no manifest or service worker (a file page has
// neither). Its Content-Security-Policy allows exactly the inline scripts it
// holds, by their hashes, and no network request at all.
//   node make_single_file.js HOSTED_FOLDER SINGLE_FILE_ENGINE OUTPUT
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function main([folder, engineFile, output]) {
    if (!output) {
        console.error('usage: make_single_file.js HOSTED_FOLDER SINGLE_FILE_ENGINE OUTPUT');
        process.exit(2);
    }
    const read = (name) => fs.readFileSync(path.join(folder, name), 'utf8');
    let page = read('index.html');
    const hashes = [];
    const inlineScript = (source) => {
        // A "</script" inside the source would end the element early.
        const safe = source.replace(/<\/script/gi, '<\\/script');
        hashes.push('\'sha256-' + crypto.createHash('sha256').update(safe).digest('base64') + '\'');
        return '<script>' + safe + '</script>';
    };
    page = page.replace(
        /<script src="([^"]+)"><\/script>/g,
        (whole, src) => inlineScript(
            src === 'solvane_engine.js' ? fs.readFileSync(engineFile, 'utf8') : read(src)),
    );
    const style = read('style.css');
    const styleHash = crypto.createHash('sha256').update(style).digest('base64');
    page = page.replace(
        /<link rel="stylesheet" href="style.css">/, () => '<style>' + style + '</style>');
    page = page.replace(/<link rel="manifest"[^>]*>\n?/, '');
    const icon = 'data:image/svg+xml;base64,' +
        fs.readFileSync(path.join(folder, 'solvane-uploader.svg')).toString('base64');
    page = page.replace(/href="solvane-uploader.svg"/, () => 'href="' + icon + '"');
    const policy = [
        'default-src \'none\'',
        'script-src ' + hashes.join(' ') + ' \'wasm-unsafe-eval\'',
        'style-src \'sha256-' + styleHash + '\'',
        'img-src data:',
        // The engine reads its WebAssembly from the data address it carries inside
        // (with fetch, which the policy governs); nothing leaves the page.
        'connect-src data:',
        'base-uri \'none\'',
        'form-action \'none\'',
    ].join('; ');
    const before = page;
    page = page.replace(
        /<meta http-equiv="Content-Security-Policy" content="[^"]*">/,
        () => '<meta http-equiv="Content-Security-Policy" content="' + policy + '">',
    );
    if (page === before || /<script src=|<link rel="stylesheet"/.test(page)) {
        console.error('make_single_file.js: index.html is not laid out as expected');
        process.exit(1);
    }
    fs.writeFileSync(output, page);
}

main(process.argv.slice(2));
