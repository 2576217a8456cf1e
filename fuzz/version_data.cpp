// The version data of a program file, read from any bytes: as the file itself (ELF headers,
// section table, the section) and as the section's content alone. Whatever decodes encodes to
// bytes that decode to the same data.
#include "Error.h"
#include "FuzzSupport.h"
#include "VersionResource.h"

using namespace Qt::StringLiterals;

namespace {
void checkRoundTrip(const VersionResource& resource)
{
    const QByteArray encoded = resource.encode();
    const std::optional<VersionResource> again = VersionResource::decode(encoded);
    FuzzExpect(again && again->encode() == encoded, "decoded version data encodes and decodes");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    if (const std::optional<VersionResource> resource = VersionResource::decode(bytes))
        checkRoundTrip(*resource);

    const QString path = ScratchPath(u"program"_s);
    WriteScratchFile(path, bytes);
    try {
        checkRoundTrip(ReadVersionResource(path));
    } catch (const SystemError&) {
    }
    return 0;
}
