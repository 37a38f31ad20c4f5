#include "cli/file_texts.h"

namespace {

struct ProductEntry {
    uint16_t code;
    const char* name;
};

const ProductEntry kProducts[] = {
    {1, "Orlan controller"}, {2, "Quenda handset"}, {3, "Pelmar controller"},
    {5, "Sarvik"},           {6, "Varnox"},         {0x0101, "Tolmen"},
};

}  // namespace

std::string productName(uint16_t productCode) {
    for (const ProductEntry& entry : kProducts) {
        if (entry.code == productCode) {
            return entry.name;
        }
    }
    return "";
}
