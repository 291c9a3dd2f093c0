// A document window: one job file, the chosen layer over a garment colour
// with rulers and coordinate labels, a zoom slider, the settings column, the
// detail panel, and Send, Open or Save, Cancel.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "viewer/cache_intake.h"
#include "viewer/image_views.h"
#include "viewer/zep_source.h"
#include "viewer/zep_string.h"

class QColorDialog;

namespace qvr::viewer {

class Dialogs;

// What a document asks of the application.
class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  virtual Dialogs& dialogs() = 0;
  // The open panel (a titled document's "Open" button).
  virtual void openWithPanel(QWidget* parent) = 0;
  // The window closes: the host forgets the document.
  virtual void documentClosed(class Document* document) = 0;
  // Returns the drop handler of every window.
  virtual DropHandler* dropHandler() = 0;
  // The Quit menu: ends the viewer.
  virtual void quit() = 0;
  // True once the viewer is ending: windows then close without removing
  // their cache jobs (they reopen at the next launch).
  virtual bool quitting() const = 0;
};

class Document : public QMainWindow, public MyScrollDelegate {
  Q_OBJECT

 public:
  // Returns a loaded job, or null when the reader refuses it. readerPath is
  // what the reader opens (a cache job's /proc/self/fd/N), path the file.
  static std::unique_ptr<ZepString> read(const std::string& readerPath);

  // Builds the window of a loaded job. A titled document is a file the user
  // opened; an untitled one is a cache job, removed when its window closes
  // unless saved.
  Document(DocumentHost& host, std::unique_ptr<ZepString> job, std::string path, bool titled, FileId id);
  ~Document() override;

  const std::string& file() const { return mFile; }
  bool isTitled() const { return mTitled; }
  FileId fileId() const { return mId; }
  const ZepString& job() const { return *mZep; }

  // The garment colour of the colour well; a change renders off the main
  // thread.
  QColor garmentColour() const { return mColour; }
  void setGarmentColour(const QColor& colour);
  // True while a background render runs (tests wait on it).
  bool isRendering() const { return mRendering; }
  // Runs on the render thread before each background render (tests hold a
  // render there); set it before the first colour change.
  void setBackgroundRenderHook(std::function<void()> hook) { mRenderHook = std::move(hook); }

  void didScroll() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void setWindow();
  void setResize();
  void setLayer();
  void setImage();
  void setScale();
  void setStatus();
  void setDetail();
  void setMinimum();
  void changeLayer();
  void changeView();
  void changeZoom();
  void pushDetails();
  void pushBrowse();
  void pushSend();
  void printerSendFile(const QString& queue);
  void startBackgroundRender();
  void showPicture(const QImage& image);

  DocumentHost& mHost;
  std::unique_ptr<ZepString> mZep;
  std::string mFile;
  bool mTitled;
  FileId mId;
  QColor mColour;
  QColor mColourBeforePanel;  // restored when the colour panel is cancelled
  bool mSaved = false;
  int mStatusBottom = 0;  // lowest edge of the status column

  // Background render: one at a time per document; the last colour chosen
  // while one ran is rendered after it.
  std::thread mRenderThread;
  bool mRendering = false;
  std::function<void()> mRenderHook;

  MyWindowView* view;
  QPushButton* buttonDetail;
  QPushButton* buttonSend;
  QPushButton* buttonFile;
  QPushButton* buttonCancel;
  QLabel* labelMinX;
  QLabel* labelMaxX;
  QLabel* labelMinY;
  QLabel* labelMaxY;
  QLabel* labelZeroX;
  QLabel* labelZeroY;
  MyScrollView* scrollView;
  MyImageView* imageView;
  QLabel* labelZoomMin;
  QLabel* labelZoomMax;
  QSlider* sliderZoom;
  QLabel* labelLayer;
  QLabel* labelBackground;
  QComboBox* buttonLayer;
  QPushButton* colorBackground;
  QCheckBox* checkWhite;
  QCheckBox* checkSpecial;
  QDialog* panelDetail;
  QTableView* tableStatus;
  QPushButton* buttonClose;
  QPointer<QColorDialog> colourPanel;
  ZepSource* zepSource;
};

}  // namespace qvr::viewer
