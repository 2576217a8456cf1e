#pragma once

#include "ColorText.h"

#include <QDialog>
#include <QFontDialog>
#include <QPushButton>
#include <optional>

// Qt's font dialog offers no text colour, so this one embeds the font picker and adds a colour
// button beside it. The colour counts as chosen only once the user picks one.
class FontColorDialog : public QDialog
{
    Q_OBJECT

public:
    FontColorDialog(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QFont selectedFont() const;
    void setSelectedFont(const QFont& font);
    // The colour the user picked, if any.
    std::optional<QColor> pickedColor() const { return m_pickedColor; }
    void pickColor(const QColor& color);

private:
    void showColor(const QColor& color);

    QFontDialog* m_fontPicker;
    QPushButton* m_colorButton;
    QColor m_color;
    std::optional<QColor> m_pickedColor;
};
