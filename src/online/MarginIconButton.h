#pragma once

#include <QPushButton>

// A push button whose picture stands a fixed margin from its left edge, with the text centred in
// the room right of it: the feedback dialog's Send button is laid out so. QPushButton centres
// picture and text together.
class MarginIconButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    static constexpr int IconMargin = 3;
    // Between the picture and the room the text is centred in.
    static constexpr int IconSpacing = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
};
