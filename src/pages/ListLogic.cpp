// Which item an editing page's list shows for what the unit holds (see the header).
#include "pages/ListLogic.h"
#include "link/ModBlck.h"
#include <algorithm>

namespace lists {

int ItemHeld(int count, int32_t held, const Write& write, Element element, int first) {
    for (int i = std::max(first, 0); i < count; ++i) {
        const std::optional<int32_t> v = write(i);
        if (v && AsHeld(element, *v) == held) return i;
    }
    return -1;
}

int32_t AsHeld(Element element, int32_t value) {
    if (element.block < 0 || element.block >= static_cast<int>(ModBlck::Blocchi.size()) || element.index < 0)
        return value;
    const Blocco& b = ModBlck::Blocchi[static_cast<size_t>(element.block)];
    const auto i = static_cast<size_t>(element.index);
    if (i >= b.Tipi.size()) return value;
    const QString& tipo = b.Tipi[i];
    // Four-byte values go back as they are; a type the codec does not know is not sent at all.
    if (tipo != QLatin1String("UB") && tipo != QLatin1String("SB") && tipo != QLatin1String("UW") &&
        tipo != QLatin1String("SW"))
        return value;
    // The element alone, at the frame's first byte: encoded as a write sends it, decoded as a read takes it.
    Blocco uno;
    uno.Tipi = {tipo};
    uno.Posizioni = {1};
    uno.Fattori = {i < b.Fattori.size() ? b.Fattori[i] : 1};
    uno.Val = {value};
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, uno);
    dati.push_back('\0');   // where the checksum closes a frame
    if (!ModBlck::DecodificaValori(dati, uno)) return value;
    return uno.Val[0];
}

}  // namespace lists
