#pragma once
// A small round light: red when on, white when off.
// GUI thread only.
#include <QWidget>

class TLedIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TLedIndicator(QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
};
