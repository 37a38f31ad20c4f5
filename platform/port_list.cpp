#include "platform/port_list.h"

#include <algorithm>
#include <cctype>

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A run of digits starting at start, without its leading zeros: [first, end).
struct DigitRun {
    size_t first;
    size_t end;
};

DigitRun digitRunAt(const std::string& text, size_t start) {
    size_t first = start;
    while (first < text.size() && text[first] == '0') {
        ++first;
    }
    size_t end = first;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return {first, end};
}

// Compares two names with every run of digits taken as a number.
bool naturallyBefore(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            DigitRun runA = digitRunAt(a, i);
            DigitRun runB = digitRunAt(b, j);
            size_t lengthA = runA.end - runA.first;
            size_t lengthB = runB.end - runB.first;
            if (lengthA != lengthB) {
                return lengthA < lengthB;  // more significant digits, larger number
            }
            int order = a.compare(runA.first, lengthA, b, runB.first, lengthB);
            if (order != 0) {
                return order < 0;
            }
            i = runA.end;
            j = runB.end;
        } else if (a[i] != b[j]) {
            return a[i] < b[j];
        } else {
            ++i;
            ++j;
        }
    }
    if ((i < a.size()) != (j < b.size())) {
        return j < b.size();  // a name that is the start of the other comes first
    }
    return a < b;  // equal as numbers ("COM01", "COM1"): any fixed order will do
}

}  // namespace

void applyDisplayNames(std::vector<SerialPortInfo>& ports,
                       const std::map<std::string, std::string>& displayNames) {
    for (SerialPortInfo& port : ports) {
        const auto found = displayNames.find(port.name);
        if (found != displayNames.end() && !found->second.empty()) {
            port.description = found->second;
        }
    }
}

void sortPortsByName(std::vector<SerialPortInfo>& ports) {
    std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        return naturallyBefore(a.name, b.name);
    });
}
