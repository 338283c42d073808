// The configuration document parser, and the cache files written from what it accepts.
#include "ValueStore.h"
#include "hovraProfileXML.h"
#include "hovraValueStream.h"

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
    TValueWriter w;
    c.basePage->SaveToWriter(w);
    ThovraPageComponent root;
    TValueReader r(w.data());
    if (!root.LoadFromReader(r))
        __builtin_trap();
    if (c.XMLstartFrame) {
        TValueWriter f;
        c.XMLstartFrame->SaveToWriter(f);
        ThovraFrameInfo frame;
        TValueReader fr(f.data());
        if (!frame.LoadFromReader(fr))
            __builtin_trap();
    }
    ThovraSettings account;
    applyConfigurationToAccount(c, account);
    parseProfileList(xml);
    ValueStore::instance().clear();
    return 0;
}
