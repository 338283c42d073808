// The configuration document parser, and the cache files written from what it accepts.
#include "ValueStore.h"
#include "ProfileXml.h"
#include "ValueStream.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ParsedConfiguration c;
    if (!parseProfileXML(xml, c))
        return 0;
    for (const ProfileParseOptions &o : {ProfileParseOptions{}, ProfileParseOptions{true, QStringLiteral("Stop")}}) {
        ParsedConfiguration again;
        parseProfileXML(xml, again, nullptr, o);
    }
    // What was accepted can be written and read back.
    ValueWriter w;
    c.basePage->saveToWriter(w);
    PageComponent root;
    ValueReader r(w.data());
    if (!root.loadFromReader(r))
        __builtin_trap();
    if (c.xmlStartFrame) {
        ValueWriter f;
        c.xmlStartFrame->saveToWriter(f);
        FrameInfo frame;
        ValueReader fr(f.data());
        if (!frame.loadFromReader(fr))
            __builtin_trap();
    }
    Settings account;
    applyConfigurationToAccount(c, account);
    parseProfileList(xml);
    ValueStore::instance().clear();
    return 0;
}
