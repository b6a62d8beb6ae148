/*
 * Checks the process-wide dialog service. With none installed, dialogs() throws std::logic_error,
 * and a ScopedDialogs installs a ScriptedDialogs for its own lifetime. The script is loaded with
 * yes/no answers and file choices up front. Each call through dialogs() then takes the next answer
 * and records its text, kind, title and file request, which are checked after the scope closes.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/identity.h"

namespace vp = velm::platform;

namespace {

TEST(Dialogs, ScriptedServiceRecordsTextsAndAnswersInOrder) {
  // Nothing is installed yet, so the accessor throws instead of returning a service.
  EXPECT_THROW(vp::dialogs(), std::logic_error);
  vp::ScriptedDialogs script;
  {
    vp::ScopedDialogs installed(script);
    // Answers are queued in the order the dialogs ask for them: two confirmations, then the open
    // and the save file dialogs. The empty choice comes back from saveFile below as an empty
    // string.
    script.answerYes();
    script.answerNo();
    script.chooseFile("/tmp/clients.xls");
    script.chooseFile("");
    vp::dialogs().information("Select your name in the list!");
    EXPECT_TRUE(vp::dialogs().confirmation("Are you sure you want to quit?"));
    EXPECT_FALSE(vp::dialogs().confirmation("Again?", "Velmorant"));
    vp::dialogs().warning("Email address is NOT VALID !\r\nx\r\n");
    vp::dialogs().error("Cannot create the folder,\r\n\r\n /X \r\n");
    EXPECT_EQ(vp::dialogs().openFile({"Import", "/tmp", "", "Excel (*.xls)"}), "/tmp/clients.xls");
    EXPECT_EQ(vp::dialogs().saveFile({"Export", "/tmp", "out.csv", ""}), "");
    EXPECT_TRUE(script.allAnswersUsed());
    // Every answer is used, so one more confirmation throws, yet its text is still recorded, as
    // the list below shows.
    EXPECT_THROW(vp::dialogs().confirmation("unexpected"), std::logic_error);
  }
  // Leaving the scope uninstalls the script again.
  EXPECT_THROW(vp::dialogs(), std::logic_error);

  EXPECT_EQ(script.texts(),
            (QStringList{"Select your name in the list!", "Are you sure you want to quit?", "Again?",
                         "Email address is NOT VALID !\r\nx\r\n", "Cannot create the folder,\r\n\r\n /X \r\n",
                         "Import", "Export", "unexpected"}));
  const vp::DialogKind kinds[] = {vp::DialogKind::Information,  vp::DialogKind::Confirmation,
                                  vp::DialogKind::Confirmation, vp::DialogKind::Warning,
                                  vp::DialogKind::Error,        vp::DialogKind::OpenFile,
                                  vp::DialogKind::SaveFile,     vp::DialogKind::Confirmation};
  // The index is streamed so that a failing kind names its position.
  for (int i = 0; i < script.shown().size(); ++i) EXPECT_EQ(script.shown()[i].kind, kinds[i]) << i;
  EXPECT_EQ(script.shown()[2].title, "Velmorant");
  EXPECT_EQ(script.fileRequests()[1].fileName, "out.csv");
}

TEST(Identity, NamesAreKnown) {
  EXPECT_FALSE(vp::userName().isEmpty());
  EXPECT_FALSE(vp::computerName().isEmpty());
}

}  // namespace
