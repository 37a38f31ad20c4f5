#pragma once
// The port list of step 2: the machine's serial ports with their descriptions,
// USB adapters first, each followed by its stable names (/dev/serial/by-id/...,
// /dev/serial0), listed again each time the list is opened. A device path typed
// by hand is accepted as well.
#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

#include "platform/port_list.h"

struct Catalogue;

using PortLister = std::function<std::vector<SerialPortInfo>()>;

// USB adapters (what a telescope is usually plugged into) before built-in ports;
// otherwise the lister's order.
void putUsbAdaptersFirst(std::vector<SerialPortInfo>& ports);

class PortBox : public QComboBox {
    Q_OBJECT  // its class name selects what screen readers are told of it

        public : explicit PortBox(PortLister lister, QWidget* parent = nullptr);

    // Lists the ports again, keeping the port shown if it is still there.
    void refresh();
    // The device path to open: the listed port shown, or the text typed.
    std::string chosenDevicePath() const;

    // The adapters' words in the window's language (English when null).
    void setLanguage(const Catalogue* language);

    void showPopup() override;

  private:
    PortLister lister_;
    const Catalogue* language_ = nullptr;
};
