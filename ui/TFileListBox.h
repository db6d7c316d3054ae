#pragma once
// The never-shown holder of the window's source file list. It shows the busy pointer
// while a long fill of the list runs.

#include <QWidget>

#include "sources/SourceFileList.h"

class TFileListBox : public QWidget, private quillmere::FillObserver {
  Q_OBJECT

 public:
  explicit TFileListBox(QWidget* parent = nullptr);
  ~TFileListBox() override;

  quillmere::SourceFileList& List() { return list_; }
  const quillmere::SourceFileList& List() const { return list_; }

 private:
  void LongFillStarted() override;
  void FillEnded() override;

  quillmere::SourceFileList list_;
  bool busy_ = false;  // the busy pointer is ours to take back
};
