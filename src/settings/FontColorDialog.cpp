#include "FontColorDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstdlib>
#include <limits>

namespace {

// Qt's font dialog matches a font to its style list by name and, for families whose regular
// face is called "Book", preselects a slanted face. Naming the style that matches the font's
// slant and weight (the plainest name on a tie) makes it select the right one; a family that
// is not installed is replaced by the one actually drawn first.
QFont withMatchingStyle(QFont font)
{
    font.setFamily(QFontInfo(font).family());
    const bool slanted = font.style() != QFont::StyleNormal;
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString& style : QFontDatabase::styles(font.family())) {
        const QFont face = QFontDatabase::font(font.family(), style, 12);
        if ((face.style() != QFont::StyleNormal) != slanted)
            continue;
        const int distance = std::abs(face.weight() - font.weight()) * 100 + int(style.size());
        if (distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    font.setStyleName(best);
    return font;
}

} // namespace

FontColorDialog::FontColorDialog(const QFont& font, const QColor& color, QWidget* parent)
    : QDialog(parent), m_fontPicker(new QFontDialog(this)),
      m_colorButton(new QPushButton(tr("Text &Color..."), this)), m_color(color)
{
    setWindowTitle(tr("Font"));
    m_fontPicker->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fontPicker->setWindowFlags(Qt::Widget);
    setSelectedFont(font);
    m_colorButton->setObjectName(QStringLiteral("ColorButton"));
    showColor(color);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_colorButton);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fontPicker);
    layout->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_colorButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this, tr("Text Color"),
                                                     QColorDialog::DontUseNativeDialog);
        if (chosen.isValid())
            pickColor(chosen);
    });
}

QFont FontColorDialog::selectedFont() const
{
    // A style name would override the bold and italic that settings.ini records.
    QFont font = m_fontPicker->currentFont();
    font.setStyleName(QString());
    return font;
}

void FontColorDialog::setSelectedFont(const QFont& font)
{
    m_fontPicker->setCurrentFont(withMatchingStyle(font));
}

void FontColorDialog::pickColor(const QColor& color)
{
    m_pickedColor = color;
    showColor(color);
}

void FontColorDialog::showColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(16, 16);
    swatch.fill(color);
    m_colorButton->setIcon(swatch);
}
