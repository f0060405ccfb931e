// A tty this user may not open: the link keeps open(2)'s errno, and the words chosen for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "ModemLink.h"
#include "PortAccess.h"
#include "PtyPeer.h"

namespace orvik {
namespace {

using test::PtyPeer;

TEST(PortAccess, OnlyAPermissionErrorGetsTheAdvice) {
  struct Case {
    int err;
    bool advice;
  };
  for (const Case c : {Case{EACCES, true}, Case{EPERM, true}, Case{ENOENT, false}, Case{EBUSY, false},
                       Case{EIO, false}, Case{ENXIO, false}, Case{0, false}}) {
    SCOPED_TRACE(c.err);
    const std::optional<std::string> text = PortAccessProblem("/dev/does-not-exist-orvik", c.err);
    ASSERT_EQ(text.has_value(), c.advice);
    if (!c.advice) continue;
    // The port, the reason, and both ways out: the package's rule and the group.
    EXPECT_NE(text->find("/dev/does-not-exist-orvik: permission denied"), std::string::npos) << *text;
    EXPECT_NE(text->find("udev rule of the orvik-manager package"), std::string::npos) << *text;
    EXPECT_NE(text->find("plug it in again"), std::string::npos) << *text;
    EXPECT_NE(text->find("sudo adduser $USER dialout"), std::string::npos) << *text;
    EXPECT_NE(text->find("log out and in again"), std::string::npos) << *text;
  }
}

// A scratch file standing in for a tty node, with the given mode and group.
class ScratchNode {
 public:
  ScratchNode() {
    const int fd = mkstemp(path_);
    if (fd >= 0) close(fd);
  }
  ~ScratchNode() { unlink(path_); }
  std::string Path() const { return path_; }

 private:
  char path_[32] = "/tmp/orvik-node-XXXXXX";
};

// A group other than root's that this process may give a file it owns: its own, or (as root) any.
std::optional<gid_t> SomeOtherGroup() {
  if (getegid() != 0) return getegid();
  if (const group* g = getgrnam("dialout")) return g->gr_gid;
  if (const group* g = getgrnam("nogroup")) return g->gr_gid;
  return std::nullopt;
}

TEST(PortAccess, TheGroupToJoinIsTheNodesWhenItMayReadAndWrite) {
  const std::optional<gid_t> gid = SomeOtherGroup();
  if (!gid) GTEST_SKIP() << "no group other than root's to give the node";
  const group* g = getgrgid(*gid);
  ASSERT_NE(g, nullptr);
  const std::string name = g->gr_name;

  struct Case {
    const char* label;
    mode_t mode;
    bool ownGroup;  // the node belongs to *gid, else to root's group
    std::string expected;
  };
  const Case cases[] = {
      {"GroupReadWrite", 0660, true, name},
      {"GroupReadOnly", 0640, true, "dialout"},
      {"NoGroupRights", 0600, true, "dialout"},
      {"RootsGroup", 0660, false, "dialout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchNode node;
    const gid_t owner = c.ownGroup ? *gid : 0;
    if (chown(node.Path().c_str(), static_cast<uid_t>(-1), owner) != 0) {
      if (!c.ownGroup) continue;  // only root may give a file to root's group
      FAIL() << "chown: " << errno;
    }
    ASSERT_EQ(chmod(node.Path().c_str(), c.mode), 0);
    EXPECT_EQ(TtyAccessGroup(node.Path()), c.expected);
  }
  EXPECT_EQ(TtyAccessGroup("/dev/does-not-exist-orvik"), "dialout");
}

// For its life, this thread goes without the capabilities that let root open any file, so that
// root too meets a file's rights (capabilities are the calling thread's; the open is made on it).
class WithoutFileRightsOverride {
 public:
  WithoutFileRightsOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutFileRightsOverride() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileRightsOverride(const WithoutFileRightsOverride&) = delete;
  WithoutFileRightsOverride& operator=(const WithoutFileRightsOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
};

// The tty of a pty whose rights are taken away: the link fails to open it and keeps why.
TEST(PortAccess, TheLinkKeepsTheErrnoOfATtyItMayNotOpen) {
  PtyPeer card;
  ASSERT_EQ(chmod(card.Path().c_str(), 0), 0);
  WithoutFileRightsOverride asAUser;
  const int probe = open(card.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "this thread opens a tty with mode 000";
  }

  ModemLink link;
  link.SetPortPath(card.Path());
  EXPECT_FALSE(link.TryOpenPort());
  EXPECT_EQ(link.LastOpenError(), EACCES);
  const std::optional<std::string> text = PortAccessProblem(link.PortPath(), link.LastOpenError());
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find(card.Path()), std::string::npos);

  // Rights given back: the next try opens it, and the error is gone.
  ASSERT_EQ(chmod(card.Path().c_str(), 0620), 0);
  EXPECT_TRUE(link.TryOpenPort());
  EXPECT_EQ(link.LastOpenError(), 0);
}

TEST(PortAccess, AMissingTtyIsNoQuestionOfRights) {
  ModemLink link;
  link.SetOpenPolicy(OpenPolicy{1, 230400, std::chrono::milliseconds(0)});
  link.SetPortPath("/dev/does-not-exist-orvik");
  EXPECT_NE(link.OpenPort(), 0);
  EXPECT_EQ(link.LastOpenError(), ENOENT);
  EXPECT_FALSE(PortAccessProblem(link.PortPath(), link.LastOpenError()).has_value());
}

}  // namespace
}  // namespace orvik
