#pragma once
// The folders a folder tree shows, rooted at the user's desktop folder: the root holds the
// virtual folders "Home" and "Computer" (the file system's root, "/"), then the
// desktop's own sub-folders; every other node is an ordinary folder. Folders only, hidden
// ones left out, sorted as a file manager sorts them. A node's sub-folders are read from
// disk once, when it is first expanded, and again only on Refresh.

#include <QAbstractItemModel>
#include <QString>

#include <memory>

class ShellNamespaceModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum class Kind { Desktop, Home, Computer, Folder };

  explicit ShellNamespaceModel(QObject* parent = nullptr);
  ~ShellNamespaceModel() override;

  // The user's desktop folder (the XDG one), or the home folder when there is none.
  static QString DesktopFolder();

  // The single top-level node, the desktop.
  QModelIndex RootIndex() const;
  // The absolute path of the folder a node stands for ("/" for Computer); "" for an
  // invalid index.
  QString Path(const QModelIndex& index) const;
  Kind KindOf(const QModelIndex& index) const;
  // Forgets the node's sub-folders and reads them anew.
  void Refresh(const QModelIndex& index);
  // Makes a folder "New folder" ("New folder 2", ... when taken) in the node's folder and
  // returns its node, in its sorted place; the other nodes stay as they are. Throws
  // EInOutError when the file system refuses.
  QModelIndex NewFolder(const QModelIndex& parent);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Renaming a folder node in place renames the folder on disk. Throws EInOutError when
  // the name is not a valid folder name or the file system refuses.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // A folder was renamed on disk; `index` is its node, which now carries the new path
  // (and so do the nodes below it).
  void FolderRenamed(const QModelIndex& index);

 private:
  struct Node;

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node* node) const;
  void ListSubfolders(Node* node);

  std::unique_ptr<Node> top_;  // invisible; its only child is the desktop
};
