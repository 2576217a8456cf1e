/*
 * Checks ReadElfSection, which returns the bytes of a named section of an ELF file and raises
 * SystemError with an errno code when it cannot. elfImage builds a small 64-bit file in memory,
 * and broken changes one field of it for each failure row. bytesReadSoFar compares the process's
 * read count before and after a call, showing that the reader fetches only the bytes it needs.
 */
#include "ElfSection.h"
#include "Error.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <elf.h>

namespace {

// A 64-bit little-endian ELF file laid out as a linker does: the header, the sections' bytes,
// then the section table; the last section holds the names. Rows break it field by field.
struct ElfImage
{
    // Its offsets and counts are filled in by elfImage to match the order in which bytes() writes
    // the parts.
    Elf64_Ehdr header{};
    QByteArray contents;
    QList<Elf64_Shdr> sections;

    // The parts are joined with no padding, so the offsets elfImage computes are the real
    // positions in the file.
    QByteArray bytes() const
    {
        QByteArray file(reinterpret_cast<const char*>(&header), sizeof header);
        file += contents;
        for (const Elf64_Shdr& section : sections)
            file.append(reinterpret_cast<const char*>(&section), sizeof section);
        return file;
    }
};

// Section 0 is the empty null section. The names table starts with a zero byte, so name offset 0
// is the empty name. Each named section is added, then the names table last.
ElfImage elfImage(const QList<std::pair<QByteArray, QByteArray>>& named)
{
    ElfImage image;
    QByteArray names(1, '\0');
    image.sections.append(Elf64_Shdr{});
    const auto add = [&](const QByteArray& name, Elf64_Word type) {
        Elf64_Shdr section{};
        // The name's offset is taken before the name is appended, so it points at that name's
        // first byte.
        section.sh_name = Elf64_Word(names.size());
        section.sh_type = type;
        names += name + '\0';
        image.sections.append(section);
    };
    for (const auto& [name, bytes] : named)
        add(name, SHT_PROGBITS);
    add(".shstrtab", SHT_STRTAB);
    for (qsizetype i = 1; i < image.sections.size(); ++i) {
        // Indices 1 to named.size() take the given bytes and the last index takes the names table.
        // For programImage, with a 64-byte header, ".version_info_old" gets offset 64 and size 5,
        // and ".version_info" gets 69 and 12.
        const QByteArray& bytes = i <= named.size() ? named[i - 1].second : names;
        image.sections[i].sh_offset = sizeof(Elf64_Ehdr) + quint64(image.contents.size());
        image.sections[i].sh_size = quint64(bytes.size());
        image.contents += bytes;
    }

    Elf64_Ehdr& header = image.header;
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    // The count includes the null section, and the names table is the last index.
    header.e_shnum = Elf64_Half(image.sections.size());
    header.e_shstrndx = Elf64_Half(image.sections.size() - 1);
    // The table starts right after all the section bytes.
    header.e_shoff = sizeof(Elf64_Ehdr) + quint64(image.contents.size());
    return image;
}

const QByteArray Payload = "version data";

// The wanted section sits between a look-alike name and a large one, as debug sections do.
ElfImage programImage()
{
    // A 4 MiB section (4 << 20 bytes), so reading the whole file would show in the read count.
    return elfImage({{".version_info_old", "stale"},
                     {".version_info", Payload},
                     {".debug_info", QByteArray(4 << 20, 'd')}});
}

ElfImage broken(void (*breakIt)(ElfImage&))
{
    ElfImage image = programImage();
    breakIt(image);
    return image;
}

// Bytes this process has read through read() and its kin so far.
quint64 bytesReadSoFar()
{
    const QByteArray io = fileContents(QStringLiteral("/proc/self/io"));
    const qsizetype at = io.indexOf("rchar:");
    // The number after "rchar:" up to the end of that line; 0 if the field is absent.
    return at < 0 ? 0 : io.mid(at + 6, io.indexOf('\n', at) - at - 6).trimmed().toULongLong();
}

} // namespace

class TestElfSection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QByteArray& bytes)
    {
        // The same file name each time, so each row overwrites the previous file.
        const QString path = m_dir.filePath(QStringLiteral("program"));
        writeFile(path, bytes);
        return path;
    }

private slots:
    void readsTheSectionWithoutTheRestOfTheFile()
    {
        const QByteArray file = programImage().bytes();
        const QString path = write(file);
        const quint64 before = bytesReadSoFar();
        QCOMPARE(ReadElfSection(path, ".version_info"), Payload);
        const quint64 read = bytesReadSoFar() - before;
        // Under a 64th of a file over 4 MiB: about 64 KiB at most.
        QVERIFY2(read < quint64(file.size()) / 64,
                 qPrintable(QStringLiteral("read %1 of %2 bytes").arg(read).arg(file.size())));
    }

    void brokenFilesFail_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");

        // 2^62, far beyond any file written here.
        constexpr quint64 Huge = quint64(1) << 62;
        // 40 bytes are fewer than the 64-byte header.
        QTest::newRow("shorter than an ELF header") << programImage().bytes().left(40) << ENOEXEC;
        QTest::newRow("32-bit class")
            << broken([](ElfImage& image) { image.header.e_ident[EI_CLASS] = ELFCLASS32; }).bytes()
            << ENOEXEC;
        QTest::newRow("no section of that name")
            << elfImage({{".version", Payload}}).bytes() << ENODATA;
        QTest::newRow("name table index beyond the table")
            << broken([](ElfImage& image) {
                   // One past the last section.
                   image.header.e_shstrndx = image.header.e_shnum;
               }).bytes()
            << ENODATA;
        QTest::newRow("section table cut off by the file's end")
            << programImage().bytes().chopped(10) << EBADMSG;
        QTest::newRow("section table offset that wraps round")
            << broken([](ElfImage& image) { image.header.e_shoff = ~quint64(0) - 63; }).bytes()
            << EBADMSG;
        QTest::newRow("name table claiming more than the file holds")
            << broken([](ElfImage& image) { image.sections.last().sh_size = Huge; }).bytes()
            << EBADMSG;
        QTest::newRow("section claiming more than the file holds")
            << broken([](ElfImage& image) { image.sections[2].sh_size = Huge; }).bytes() << EBADMSG;
        QTest::newRow("section starting past the file's end")
            << broken([](ElfImage& image) { image.sections[2].sh_offset = Huge; }).bytes()
            << EBADMSG;
    }

    void brokenFilesFail()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        // Only SystemError is caught; any other exception escapes and fails the row.
        try {
            ReadElfSection(write(file), ".version_info");
            QFAIL("no error raised");
        } catch (const SystemError& error) {
            QCOMPARE(error.code(), code);
        }
    }
};

QTEST_GUILESS_MAIN(TestElfSection)
#include "TestElfSection.moc"
