#pragma once
// A model held to the item-model contract while a test drives it: Qt's
// QAbstractItemModelTester checks every signal, count and index the model
// gives, and what it finds wrong is kept here for the test to show (Qt's own
// reports would only reach the log, or end the whole test program).
#include <QAbstractItemModelTester>
#include <QStringList>
#include <memory>

namespace velm::testing {

class ModelContract {
 public:
  explicit ModelContract(QAbstractItemModel* model)
      : previous_(qInstallMessageHandler(&ModelContract::handle)) {
    watching() = this;
    tester_ = std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Qt 6.4's tester fetches more on every signal of the model, "about to"
    // signals and a reset not yet ended among them, and then reports the
    // rows it fetched itself; the test drives the fetching instead.
    tester_->setUseFetchMore(false);
  }
  ~ModelContract() {
    tester_.reset();
    watching() = nullptr;
    qInstallMessageHandler(previous_);
  }
  ModelContract(const ModelContract&) = delete;
  ModelContract& operator=(const ModelContract&) = delete;

  // The tester's reports so far, one a fault.
  const QStringList& faults() const { return faults_; }

 private:
  static ModelContract*& watching() {
    static ModelContract* current = nullptr;
    return current;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ModelContract* c = watching();
    if (c && type != QtDebugMsg && context.category && qstrcmp(context.category, "qt.modeltest") == 0) {
      c->faults_ << message;
      return;
    }
    if (c && c->previous_) c->previous_(type, context, message);
  }

  QtMessageHandler previous_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  QStringList faults_;
};

}  // namespace velm::testing
