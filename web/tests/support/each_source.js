// Runs a suite once for each delivery of the page (the hosted folder, and the
// single file from file://), with one browser for the suite. The suite gets the
// source's name and open(options), which opens the page from that source.
'use strict';

const {after, before, describe} = require('node:test');
const {launchBrowser} = require('./browser');
const {openPage} = require('./page_run');

function eachSource(suite) {
    for (const source of ['hosted', 'file']) {
        describe('the page from ' + (source === 'hosted' ? 'its hosted folder' : 'file://'), () => {
            let browser;
            before(async () => {
                browser = await launchBrowser();
            });
            after(async () => {
                await browser.close();
            });
            suite(source, (options) => openPage(browser, {...options, source}));
        });
    }
}

module.exports = {eachSource};
