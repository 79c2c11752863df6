#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMouseEvent;

// The clip control: plays one SWF clip inside the test window and reports the mouse over it. The player
// itself is an implementation's matter (rendered in a web view, or timed from the header only); the
// mouse rules are shared: LockMouseClick keeps clicks away from the clip while the events still fire,
// a right press reaches the clip only while Menu() is true, and a right click opens the popup menu.
class TShockwaveFlashEx : public QWidget
{
    Q_OBJECT

public:
    explicit TShockwaveFlashEx(QWidget *parent = nullptr);
    ~TShockwaveFlashEx() override;

    // The clip file; a single blank (or an empty text) unloads.
    virtual void setMovie(const QString &path) = 0;
    QString Movie() const { return m_movie; }
    // Alignment of the clip inside the control, such as "BL"; applies to the next clip loaded.
    void setSAlign(const QString &align) { m_salign = align; }
    QString SAlign() const { return m_salign; }

    // Starts the loaded clip; after Stop it goes on from the frame where it stopped.
    virtual void Play() = 0;
    // Halts the clip at its current frame.
    virtual void Stop() = 0;
    // Frame count of the loaded clip, known as soon as the movie is set; 0 for a broken file.
    virtual int TotalFrames() const = 0;
    // 0-based number of the frame shown.
    virtual int CurrentFrame() const = 0;
    // True while the clip runs and has not reached its last frame.
    virtual bool IsPlaying() const = 0;

    bool Menu() const { return m_menu; }
    void setMenu(bool menu) { m_menu = menu; }
    bool LockMouseClick() const { return m_lockMouseClick; }
    void setLockMouseClick(bool lock) { m_lockMouseClick = lock; }
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void clicked();

protected:
    void setMovieName(const QString &path) { m_movie = path; }
    // The mouse rules for an event on the clip's surface at pos (control coordinates). Fires the events
    // and returns true when the clip must not see the event.
    bool filterMouseEvent(QMouseEvent *event, QPoint pos);

private:
    QString m_movie;
    QString m_salign;
    bool m_menu = true;
    bool m_lockMouseClick = false;
    bool m_pressed = false;
    QPointer<QMenu> m_popupMenu;
};

// Makes a clip control as a child of parent (which owns it); the caller deletes it after the clip.
using ClipPlayerFactory = std::function<TShockwaveFlashEx *(QWidget *parent)>;
