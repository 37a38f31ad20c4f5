#pragma once
// N_ marks a text that the desktop window or the page shows, so that the
// message template (po/solvane-uploader.pot) is made from the sources: it leaves
// the text as it is. "{1}", "{2}" in a marked text stand for the numbers and
// names filled in (fillIn), in an order a translation may change.
#define N_(text) text
