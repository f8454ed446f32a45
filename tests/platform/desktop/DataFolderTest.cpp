/*
 * Checks that the data folder is created for its owner alone, that wider permissions on an
 * existing one are narrowed, and that failure yields an empty path. Environment variables belong
 * to the whole process, so each test points them at its own temporary folder before asking for a
 * path.
 */
#include "DataFolder.h"

#include "TempFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(DataFolder, IsMadeOwnerOnlyUnderXdgDataHomeAndEndsWithASlash) {
    TempFolder temp;
    qputenv("XDG_DATA_HOME", temp.path().toUtf8());
    const QString folder = DataFolder();
    EXPECT_EQ(folder, temp.path() + "/bramblequill/");
    const QFileInfo info(folder);
    ASSERT_TRUE(info.isDir());
    struct stat st {};
    ASSERT_EQ(::stat(folder.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(DataFolder(), folder); // a second call finds it
}

TEST(DataFolder, AnExistingFolderOpenToOthersIsNarrowedToItsOwner) {
    const struct {
        mode_t before;
        mode_t after;
    } cases[] = {{0755, 0700}, {0777, 0700}, {0750, 0700}, {0711, 0700}, {0700, 0700}};
    for (const auto& c : cases) {
        TempFolder temp;
        qputenv("XDG_DATA_HOME", temp.path().toUtf8());
        const QByteArray folder = (temp.path() + "/bramblequill").toUtf8();
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        // The mode given to mkdir() is cut by the umask, while chmod() sets it exactly, so each
        // row really starts with its listed permissions.
        ASSERT_EQ(::chmod(folder.constData(), c.before), 0);
        temp.write("bramblequill/forms.dat", "kept");
        EXPECT_EQ(DataFolder(), temp.path() + "/bramblequill/");
        struct stat st {};
        ASSERT_EQ(::stat(folder.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << c.before;
        EXPECT_EQ(temp.read("bramblequill/forms.dat"), "kept");
    }
}

TEST(DataFolder, IsEmptyWhenItCannotBeMade) {
    TempFolder temp;
    temp.write("file", "not a folder");
    // A regular file stands where the parent folder should be, so creating anything below it
    // fails, whatever rights the tests run with.
    qputenv("XDG_DATA_HOME", temp.file("file").toUtf8());
    EXPECT_TRUE(DataFolder().isEmpty());
}

TEST(DataFolder, RuntimeFolderFallsBackToTheDataFolder) {
    TempFolder data, runtime;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(RuntimeFolder(), runtime.path() + "/");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder(), data.path() + "/bramblequill/");
}
