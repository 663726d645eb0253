/*
 * Tests the machine key. MachineKeyFromIdentity hashes an identity string to sixteen decimal
 * digits, FileSystemIdentity names the file system that holds a directory, and BuildMachineKey
 * gives the hash of that identity. It also tests ParseMountInfo, which reads kernel mount-table
 * lines, and FindMountFor, which picks the mount of a given device that holds a path.
 */
#include "platform/machine_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/mount_info.h"

namespace korvan {
namespace {

bool IsSixteenDigits(const std::string& key) {
  // Exactly 16 characters, all of them digits, so leading zeros are kept.
  return key.size() == 16 && key.find_first_not_of("0123456789") == std::string::npos;
}

TEST(MachineKeyTest, IdentityHashesToSixteenDigits) {
  // FNV-1a 64 modulo 10^16, values worked out independently of this code.
  EXPECT_EQ(MachineKeyFromIdentity("uuid:0b1c2d3e-aaaa-4bbb-8ccc-123456789abc"),
            "9671308190348610");
  EXPECT_EQ(MachineKeyFromIdentity(""), "5981039346656037");
  // Identities that differ in one character must give different keys.
  EXPECT_NE(MachineKeyFromIdentity("fsid:0000000100000002"),
            MachineKeyFromIdentity("fsid:0000000100000003"));
}

TEST(MachineKeyTest, StableAndBoundToTheFileSystemNotThePath) {
  char pattern[] = "/tmp/korvan-machine-key-XXXXXX";
  // mkdtemp replaces XXXXXX in place, so pattern then holds the created directory's path.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::string subdir = dir + "sub/";
  ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);

  const std::string key = BuildMachineKey(dir);
  EXPECT_TRUE(IsSixteenDigits(key)) << key;
  EXPECT_EQ(BuildMachineKey(dir), key);
  // A subdirectory on the same file system gives the same key.
  EXPECT_EQ(BuildMachineKey(subdir), key);

  const std::string identity = FileSystemIdentity(dir);
  EXPECT_TRUE(identity.rfind("uuid:", 0) == 0 || identity.rfind("fsid:", 0) == 0 ||
              identity.rfind("machine:", 0) == 0 || identity.rfind("path:", 0) == 0)
      << identity;
  // The key is exactly the hash of the reported identity.
  EXPECT_EQ(MachineKeyFromIdentity(identity), key);

  rmdir(subdir.c_str());
  rmdir(pattern);
}

TEST(MountInfoTest, ParsesKernelLinesAndSkipsOthers) {
  // Each line holds mount ID, parent ID, major:minor, root, mount point, options and optional
  // fields ended by "-", then type, source and super options. The line without that shape is
  // skipped.
  const std::string text =
      "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "garbage line\n"
      "40 35 0:45 / /media/my\\040disk rw shared:3 master:4 - btrfs /dev/sdb1 rw\n"
      "41 35 8:2 / / rw - ext4 /dev/sda2 rw\n";
  const auto entries = ParseMountInfo(text);
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].major, 98U);
  EXPECT_EQ(entries[0].minor, 0U);
  EXPECT_EQ(entries[0].mountPoint, "/mnt/parent");
  EXPECT_EQ(entries[0].fsType, "ext3");
  EXPECT_EQ(entries[0].source, "/dev/root");
  // The \040 escape in a mount point is decoded to a space.
  EXPECT_EQ(entries[1].mountPoint, "/media/my disk");
  EXPECT_EQ(entries[1].source, "/dev/sdb1");
  EXPECT_EQ(entries[2].mountPoint, "/");
}

TEST(MountInfoTest, FindsTheDeepestMountOfTheDevice) {
  const auto entries = ParseMountInfo(
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "2 1 8:2 /srv /srv/data rw - ext4 /dev/sda2 rw\n"
      "3 1 8:3 / /srv/data/inner rw - ext4 /dev/sda3 rw\n");
  // The deepest mount of device 8:2 that contains the path wins, matching whole path components.
  // /srv/database is not under /srv/data, so it falls back to /.
  EXPECT_EQ(FindMountFor(entries, 8, 2, "/srv/data/station")->mountPoint, "/srv/data");
  EXPECT_EQ(FindMountFor(entries, 8, 2, "/srv/database")->mountPoint, "/");
  EXPECT_EQ(FindMountFor(entries, 8, 2, "/srv/data")->mountPoint, "/srv/data");
  // No mount of device 8:3 contains /home.
  EXPECT_EQ(FindMountFor(entries, 8, 3, "/home"), nullptr);
}

}  // namespace
}  // namespace korvan
