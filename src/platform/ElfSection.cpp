#include "ElfSection.h"

#include "Error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>

namespace {

template <typename T> T readStruct(const QByteArray& file, quint64 offset)
{
    if (offset > quint64(file.size()) || sizeof(T) > quint64(file.size()) - offset)
        throw SystemError(EBADMSG);
    T value;
    std::memcpy(&value, file.constData() + offset, sizeof(T));
    return value;
}

QByteArray slice(const QByteArray& file, quint64 offset, quint64 size)
{
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset)
        throw SystemError(EBADMSG);
    return file.mid(qsizetype(offset), qsizetype(size));
}

} // namespace

QByteArray ReadElfSection(const QString& path, const QByteArray& name)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray bytes = file.readAll();

    if (bytes.size() < qsizetype(sizeof(Elf64_Ehdr)) || !bytes.startsWith(ELFMAG) ||
        bytes[EI_CLASS] != ELFCLASS64 || bytes[EI_DATA] != ELFDATA2LSB)
        throw SystemError(ENOEXEC);
    const auto header = readStruct<Elf64_Ehdr>(bytes, 0);
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        throw SystemError(ENODATA);

    auto sectionHeader = [&](quint64 index) {
        return readStruct<Elf64_Shdr>(bytes, header.e_shoff + index * sizeof(Elf64_Shdr));
    };
    const Elf64_Shdr names = sectionHeader(header.e_shstrndx);
    const QByteArray nameTable = slice(bytes, names.sh_offset, names.sh_size);

    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr section = sectionHeader(i);
        if (section.sh_name >= quint64(nameTable.size()))
            continue;
        if (std::strcmp(nameTable.constData() + section.sh_name, name.constData()) == 0)
            return slice(bytes, section.sh_offset, section.sh_size);
    }
    throw SystemError(ENODATA);
}
