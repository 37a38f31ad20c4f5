#pragma once
// The about box (template 101): the tool's name and version in a bold title,
// what it uploads, and the maker's web address as a link with the hand cursor.
#include <windows.h>

// Runs the about box modally, owned by owner; returns when it closes.
INT_PTR showAboutBox(HINSTANCE instance, HWND owner);

INT_PTR CALLBACK aboutDialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the link control's window procedure: shows the hand over the link.
LRESULT CALLBACK linkWindowProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam);

// Opens the maker's web address when the link is clicked. The default hands it to
// the shell; tests put their own in place so that no browser starts. Returns the
// opener that was in place.
using WebAddressOpener = void (*)(HWND owner, const wchar_t* address);
WebAddressOpener setWebAddressOpener(WebAddressOpener opener);
