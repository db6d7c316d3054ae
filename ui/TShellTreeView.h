#pragma once
// A folder tree over the user's folders (see ShellNamespaceModel), rooted at the desktop.
// Every change of the selected folder raises Change, whether the user or the program made
// it; a right-click selects the folder under the pointer before its context menu opens.
// A folder's name can be edited in place (F2, a click on the selected folder, or
// "Rename"), which renames it on disk. The context menu also opens a folder in the file
// manager (an error when nothing can open it), makes a new folder in it and reads its
// sub-folders again.

#include <QModelIndex>
#include <QString>
#include <QTreeView>

class ShellNamespaceModel;

class TShellTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TShellTreeView(QWidget* parent = nullptr);

  // Finishes setting the tree up once its owner listens: expands the root, the desktop,
  // one level and selects it, which raises Change.
  void Loaded();

  // The absolute path of the selected folder ("/" for Computer), or "" with nothing
  // selected. Asked anew each time; the tree keeps no copy.
  QString Path() const;

  ShellNamespaceModel* Namespace() const { return model_; }

 signals:
  // The selected folder changed; `node` is the newly selected node.
  void Change(QObject* sender, const QModelIndex& node);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FolderRenamed(const QModelIndex& node);

  ShellNamespaceModel* model_;
};
