#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// The speaking figures of the demo content, drawn from simple shapes: the presenter's body frames and
// mouse pictures (folder "p03"), his mouth pictures ("p04") and the teacher's frames ("p02"). Each
// frame comes with its description (.cfg): reference width and mouth position.
namespace DemoFigures {

struct Frame
{
    QString entry; // "p03/p50" (without extension)
    QImage picture;
    QByteArray description; // empty: the entry has no .cfg
};

// Every picture of the three folders.
QList<Frame> frames();
// The click of the click demonstration: a short, dry knock (Ogg Vorbis).
QByteArray clickSound();

} // namespace DemoFigures
