// The file paths of LV2 state (state:mapPath, state:makePath, state:freePath) as a host that
// renders offline offers them at instantiation: a path in a state is the file's absolute path,
// and the files a plug-in makes go into a folder of this object's own, made on the first request
// and removed with it. (lilv offers a state's own mapPath and freePath when it restores one.)
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <string>

class Lv2StatePaths
{
public:
    Lv2StatePaths();
    ~Lv2StatePaths();
    Lv2StatePaths(const Lv2StatePaths&) = delete;
    Lv2StatePaths& operator=(const Lv2StatePaths&) = delete;

    const LV2_Feature* mapPath() const { return &mapFeature; }
    const LV2_Feature* makePath() const { return &makeFeature; }
    const LV2_Feature* freePath() const { return &freeFeature; }

private:
    static char* abstractPath(LV2_State_Map_Path_Handle handle, const char* absolute);
    static char* absolutePath(LV2_State_Map_Path_Handle handle, const char* abstract);
    static char* pathFor(LV2_State_Make_Path_Handle handle, const char* name);
    static void freeOne(LV2_State_Free_Path_Handle handle, char* path);

    std::string folder; // empty until a plug-in asks for a path in it
    LV2_State_Map_Path mapRecord;
    LV2_State_Make_Path makeRecord;
    LV2_State_Free_Path freeRecord;
    LV2_Feature mapFeature;
    LV2_Feature makeFeature;
    LV2_Feature freeFeature;
};
