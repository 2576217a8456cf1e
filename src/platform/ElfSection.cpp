/*
 * Finds a named section in a 64-bit little-endian ELF file, using pread on one descriptor to read
 * only the bytes it needs. ReadOnlyFile owns the descriptor and the file size, and checks every
 * read against that size first. ReadElfSection reads the file header, then the section header
 * table, then the section-name string table, and walks the table comparing names.
 */
#include "ElfSection.h"

#include "Error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw SystemError(errno);
        struct stat status = {};
        if (::fstat(m_fd, &status) != 0) {
            const int code = errno;
            ::close(m_fd);
            throw SystemError(code);
        }
        // Only a regular file's size can be trusted to bound what the headers claim.
        m_size = S_ISREG(status.st_mode) ? quint64(status.st_size) : 0;
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() { ::close(m_fd); }

    quint64 size() const { return m_size; }

    // Every size here comes from the file's own headers, so it is checked against the file
    // before anything is allocated for it.
    QByteArray read(quint64 offset, quint64 count) const
    {
        // The check is written as a subtraction so that no sum can overflow. On a 100-byte file,
        // offset 10 with count 2^64-5 is refused instead of wrapping to a small total. A file that
        // is not regular has size 0, so every non-empty read fails.
        if (offset > m_size || count > m_size - offset)
            throw SystemError(EBADMSG);
        QByteArray bytes(qsizetype(count), Qt::Uninitialized);
        for (qsizetype done = 0; done < bytes.size();) {
            // pread may return fewer bytes than asked for, so the loop resumes where it stopped. A
            // signal interruption is retried, and a result of 0 means the file ended early.
            const ssize_t got = ::pread(m_fd, bytes.data() + done, size_t(bytes.size() - done),
                                        off_t(offset + quint64(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw SystemError(errno);
            if (got == 0)
                throw SystemError(EBADMSG);
            done += got;
        }
        return bytes;
    }

private:
    int m_fd;
    quint64 m_size = 0;
};

// memcpy places no alignment demands on the buffer; callers keep offset plus sizeof(T) within the
// bytes.
template <typename T> T at(const QByteArray& bytes, qsizetype offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

} // namespace

QByteArray ReadElfSection(const QString& path, const QByteArray& name)
{
    const ReadOnlyFile file(path);
    // A file shorter than an ELF header cannot be one.
    if (file.size() < sizeof(Elf64_Ehdr))
        throw SystemError(ENOEXEC);
    const QByteArray headerBytes = file.read(0, sizeof(Elf64_Ehdr));
    // The magic bytes, the class and the byte order are checked before the header's fields are
    // trusted.
    if (!headerBytes.startsWith(ELFMAG) || headerBytes[EI_CLASS] != ELFCLASS64 ||
        headerBytes[EI_DATA] != ELFDATA2LSB)
        throw SystemError(ENOEXEC);
    const auto header = at<Elf64_Ehdr>(headerBytes, 0);
    // An entry size other than Elf64_Shdr would misplace every entry, and the names section must
    // lie inside the table.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        throw SystemError(ENODATA);

    const QByteArray table = file.read(header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    const auto section = [&table](qsizetype index) {
        return at<Elf64_Shdr>(table, index * qsizetype(sizeof(Elf64_Shdr)));
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    // A QByteArray ends in a NUL of its own, so even the last name is terminated.
    const QByteArray nameTable = file.read(names.sh_offset, names.sh_size);

    for (qsizetype i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr candidate = section(i);
        // A name offset beyond the string table is skipped instead of being read.
        if (candidate.sh_name >= quint64(nameTable.size()))
            continue;
        // The first matching section in table order wins.
        if (std::strcmp(nameTable.constData() + candidate.sh_name, name.constData()) == 0)
            return file.read(candidate.sh_offset, candidate.sh_size);
    }
    throw SystemError(ENODATA);
}
