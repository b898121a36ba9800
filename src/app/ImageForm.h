#pragma once
// The image preview: a borderless window laid exactly over the main window that shows one
// picture centred and scaled to fit. It exists for the whole run and is only shown and hidden;
// the space bar in the file list opens it and the space bar in it closes it.
// GUI thread only.
#include <QPixmap>
#include <QWidget>

class QLabel;

class TImageForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImageForm(QWidget *parent = nullptr);

    // Loads the picture at 'path' and shows the window over 'place' (the main window's frame).
    // False, with nothing shown, when the file is not a picture that can be read.
    bool showPicture(const QString &path, const QRect &place);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow(const QRect &place);
    void updatePicture();

    QLabel *RVImage;
    QPixmap m_picture;
};
