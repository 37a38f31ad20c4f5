#pragma once
// What screen readers are told about the desktop program's own controls, where
// Qt's defaults mislead them: the main window is a frame (a plain QWidget is
// exposed as "filler"), the port list is called "Port" (Qt on Linux names an
// editable combo box by its text), and the about box's web address is a link.
// Installed once, before the first window is shown.
void installWindowAccessibility();
