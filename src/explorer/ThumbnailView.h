#pragma once
// The file list shown as thumbnails: the same model and the same selection as the report view
// (ShellList), in a list view of icons, so a switch between the two keeps the rows and the
// window's selection code serves both.
//
// Each item shows its thumbnail once the loader has it and the type icon until then (or when
// the file has none). Only painted items are asked for, so only what is on screen is made;
// the loader serves the last asked first, so the items of one paint are asked for from the
// bottom up and the screen fills from its top. Results repaint the view at most every 40 ms.
// Folders can be left out: their rows are hidden (and unselected) while the view shows.
// GUI thread only.
#include <QListView>

class ShellList;
class ShellListModel;
class ThumbnailLoader;
class QTimer;

class ThumbnailView : public QListView
{
    Q_OBJECT
public:
    // Shows 'list''s model with 'list''s selection model; 'list' must outlive the view.
    explicit ThumbnailView(ShellList *list, QWidget *parent = nullptr);

    // The edge of the thumbnails in pixels (at least 1).
    void setEdge(int edge);
    int edge() const;

    // Leaves the folders out (hidden, and unselected) or shows them again.
    void setFoldersLeftOut(bool leftOut);
    bool foldersLeftOut() const { return m_foldersLeftOut; }

    ThumbnailLoader *loader() const { return m_loader; }
    ShellListModel *listModel() const { return m_model; }
    // Called by the painting of an item that has no thumbnail yet.
    void noteMissing(const QByteArray &path, qint64 mtimeNs) { m_missing.append({path, mtimeNs}); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateHiddenRows();
    void scheduleHiddenRows();

    ShellList *m_list;
    ShellListModel *m_model;
    ThumbnailLoader *m_loader;
    QTimer *m_repaint;
    QTimer *m_rehide;
    bool m_foldersLeftOut = false;
    QList<QPair<QByteArray, qint64>> m_missing;   // during one paint
};
