/*
 * Checks the one-off query for device properties, which opens a link, sends "<SYS?>" and returns
 * the parsed reply. The call blocks its caller, so the fake device answers from a second thread
 * that is joined before the fake goes away.
 */
#include "Protocols/WheatNet/WheatNetDeviceProperties.h"

#include "FailureOf.h"
#include "Fixtures/FakeBlade.h"

#include <gtest/gtest.h>

#include <thread>

TEST(WheatNetDeviceProperties, AsksOnALinkOfItsOwnAndReadsTheReply)
{
  FakeBlade blade;
  blade.Properties = {{"SLIO", "128"}, {"LIO", "12"}};
  std::thread device([&] {
    blade.Accept();
    blade.ReadLine();
  });
  const TWNIPMessage reply = RetrieveWheatNetDeviceProperties("127.0.0.1", blade.Port());
  device.join();
  EXPECT_EQ(reply.Target.Key, "SYS");
  EXPECT_EQ(reply.GetParameterValue("SLIO", ""), "128");
  EXPECT_EQ(reply.GetParameterValue("LIO", ""), "12");
}

TEST(WheatNetDeviceProperties, FailsWithTheErrorOfTheLinkOrOfTheReply)
{
  struct TCase {
    const char* Reply;  // nothing: the device stays silent
    const char* Error;
  };
  // A silent device ends in a syntax error as well, since an empty text is no message.
  for (const TCase& c : {TCase{"<SYS|SLIO:", "Syntax error"},
                         TCase{"<SYS|SLIO:1/", "Unexpected end of input after escape"},
                         TCase{nullptr, "Syntax error"}}) {
    FakeBlade blade;
    std::thread device([&] {
      blade.Accept();
      // Read from the underlying device, so that the fake does not answer by itself and the case's
      // own reply is the one sent.
      EXPECT_EQ(blade.Device().ReadLine(), "<SYS?>");
      if (c.Reply)
        blade.Send(c.Reply);
      // Keeps the link open until the caller closes it; the silent case would otherwise test a
      // dropped link.
      blade.Device().WaitForPeerClose();
    });
    EXPECT_EQ(FailureOf([&] { RetrieveWheatNetDeviceProperties("127.0.0.1", blade.Port(), 200); }), c.Error);
    device.join();
  }

  FakeBlade refusing;
  refusing.Device().Refuse();
  // The text of a refused link comes from the system, so only its presence is checked.
  EXPECT_NE(FailureOf([&] { RetrieveWheatNetDeviceProperties("127.0.0.1", refusing.Port(), 200); }), "");
}
