/*
 * A borderless, translucent top-level window whose only content is one centred label. showPicture
 * decodes the file, keeps the full-size pixmap and hands the placement to FormShow. FormShow sizes
 * the window, scales the picture into it and brings it to the front. Every resize rescales from
 * the kept original, and space or Escape drops the picture and hides the window.
 */
#include "ImageForm.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TImageForm::TImageForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ImageForm"));
    setWindowTitle(QStringLiteral("Ravendole"));
    // Only the picture shows: the rest of the window is transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    RVImage = new QLabel(this);
    RVImage->setObjectName(QStringLiteral("RVImage"));
    RVImage->setAlignment(Qt::AlignCenter);
    RVImage->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RVImage);
}

bool TImageForm::showPicture(const QString &path, const QRect &place)
{
    QImageReader reader(path);
    // Applies the orientation stored in the image file, so a sideways photo shows upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    m_picture = QPixmap::fromImage(image);
    FormShow(place);
    return true;
}

void TImageForm::FormShow(const QRect &place)
{
    // The size is set first because updatePicture scales to size(), so the first frame already
    // fits.
    setGeometry(place);
    updatePicture();
    show();
    raise();
    activateWindow();
}

void TImageForm::updatePicture()
{
    if (m_picture.isNull()) {
        RVImage->clear();
        return;
    }
    // The picture fills the window, its proportions kept.
    RVImage->setPixmap(m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TImageForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        m_picture = QPixmap();
        RVImage->clear();
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TImageForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updatePicture();
}
