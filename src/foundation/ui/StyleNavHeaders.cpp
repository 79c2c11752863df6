#include "StyleNavHeaders.h"

#include "NavPanelHeader.h"

#include <QFont>

namespace {

// Qt knows no caption colours; the active highlight is what the platform themes use for selection
// and active captions alike.
void style(NavPanelHeader *header)
{
    const QPalette palette = header->palette();
    const QColor caption = palette.color(QPalette::Active, QPalette::Highlight);
    header->setGradient(caption.lighter(150), caption);
    header->setTextColor(palette.color(QPalette::Active, QPalette::HighlightedText));
    header->setFont(QFont(QStringLiteral("Arial"), 13, QFont::Bold));
}

void walk(QWidget *control)
{
    for (QObject *child : control->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (!widget->children().isEmpty())
            walk(widget);
        if (auto *header = qobject_cast<NavPanelHeader *>(widget))
            style(header);
    }
}

} // namespace

void StyleNavHeaders(QWidget *control)
{
    if (!control)
        return;
    try {
        walk(control);
    } catch (...) {
        // Styling is cosmetic: a failure leaves the rest as it is.
    }
}
