// Theme levels: the looping theme sound, the framed grid and the fourth power-up, and the positions a
// restart keeps.
#include <gtest/gtest.h>

#include "game/level/tests/LevelTestFixture.h"

namespace level_tests
{
std::map<std::string, GameObject*> g_resources;

// The theme objects of the scene pick the theme sound; the flag of theme levels picks the third.
TEST_F(LevelTest, TheFirstThemeObjectOrTheThemeFlagPicksTheLoopingThemeSound)
{
    gametest::ReplaceBody<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            auto it = g_resources.find(rt::StringToUtf8(path));
            return it != g_resources.end() ? it->second : nullptr;
        });
    // The loop object is new under the level each time.
    gametest::ReplaceBody<Id::Transform_Find>([](Transform*, rt::String*) -> Transform* { return nullptr; });
    gametest::ReplaceBody<Id::Object_Internal_CloneSingleWithParent>(
        [](Object* original, Transform* parent, bool) -> Object*
        {
            auto* clone = rt::As<GameObject>(
                Object::Internal_InstantiateSingle(original, Vector3{}, Quaternion{0, 0, 0, 1}));
            gametest::NativeOf(clone)->parent =
                parent != nullptr ? rt::GCHandleNew(parent->get_gameObject()) : 0;
            return clone;
        });
    gametest::ReplaceBody<Id::Transform_SetParent>([](Transform*, Transform*, bool) {});
    auto* audio = gametest::Create<GameAudioManager>();
    Singleton<GameAudioManager>::s_instance = audio;
    auto* data = gametest::Create<GameData>();
    GameBehaviour::s_gameData = data;
    data->m_themeSounds = rt::NewList<BundleAssetReference*>();
    g_resources.clear();
    for (int i = 0; i < 7; ++i)
    {
        const std::string name = "Theme sound " + std::to_string(i + 1);
        auto* prefab = gametest::Create<GameBehaviour>();
        prefab->get_gameObject()->set_name(rt::StringNew(name.c_str()));
        // The fifth has no audio source.
        if (i != 4)
            gametest::AddSibling(prefab, rt::ClassOf<AudioSource>());
        g_resources[name + ".prefab"] = prefab->get_gameObject();
        auto* reference = rt::NewObject<BundleAssetReference>();
        reference->set_AssetName(rt::StringNew(name.c_str()));
        data->m_themeSounds->Add(reference);
    }
    struct Case
    {
        std::vector<const char*> objects;
        bool themeLevel;
        const char* sound; // null: none
    };
    const Case cases[] = {
        {{}, false, nullptr},
        {{"Theme2", "Theme1"}, true, "Loop_Theme sound 1"},
        {{"Theme4", "Theme2"}, false, "Loop_Theme sound 2"},
        {{"Theme4"}, true, "Loop_Theme sound 3"},
        {{"Theme6", "Theme4"}, false, "Loop_Theme sound 4"},
        {{"Theme5"}, false, nullptr},
        {{"Theme8"}, false, "Loop_Theme sound 7"},
    };
    for (const Case& c : cases)
    {
        Checked(
            [&]
            {
                std::vector<GameObject*> objects;
                for (const char* name : c.objects)
                {
                    auto* object = gametest::Create<GameBehaviour>()->get_gameObject();
                    object->set_name(rt::StringNew(name));
                    objects.push_back(object);
                }
                m_level->m_themeLevel = c.themeLevel;
                m_level->m_themeSound = nullptr;
                m_level->StartThemeSound();
                if (c.sound == nullptr)
                    EXPECT_EQ(m_level->m_themeSound, nullptr) << c.objects.size();
                else
                {
                    ASSERT_NE(m_level->m_themeSound, nullptr) << c.sound;
                    EXPECT_EQ(rt::StringToUtf8(m_level->m_themeSound->get_name()), c.sound);
                    EXPECT_TRUE(m_level->m_themeSound->get_activeSelf()) << "started";
                }
                for (GameObject* object : objects)
                    gametest::Destroy(object);
            });
    }
    Singleton<GameAudioManager>::s_instance = nullptr;
    GameBehaviour::s_gameData = nullptr;
}

// Theme levels make the grid frame at set-up from its resources; it is what lets the level offer the
// fourth power-up. The frame's outline spans the larger side of the grid and sits on the grid's centre,
// half a cell to the right on grids of even width.
TEST_F(LevelTest, ThemeLevelsFrameTheirGridAndOnlyAFramedThemeLevelOffersTheFourthPowerUp)
{
    gametest::ReplaceBody<Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> Object*
        {
            auto it = g_resources.find(rt::StringToUtf8(path));
            return it != g_resources.end() ? it->second : nullptr;
        });
    // A resource's copy is the resource object itself, with its components.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>([](Object* original) -> Object*
                                                           { return original; });
    struct Case
    {
        const char* name;
        bool themeLevel, frame, frameComponent, view, viewCamera, outline;
        int32_t width, rows; // the grid the mode makes of the level's rows
        bool framed, done;
        float size;    // the outline's size (0: no outline)
        Vector3 at;    // the outline's position
    };
    const Vector3 spot{10.0f, 2.0f, 0.0f};
    GameObject* spotObject = gametest::Create<ConstructionSpot>()->get_gameObject();
    const Case cases[] = {
        {"not a theme level", false, true, true, true, true, true, 5, 3, false, false, 0.0f, {}},
        {"no frame prefab", true, false, true, true, true, true, 5, 3, false, false, 0.0f, {}},
        {"a prefab without the frame", true, true, false, true, true, true, 5, 3, false, false, 0.0f, {}},
        {"no view", true, true, true, false, true, true, 5, 3, true, true, 0.0f, {}},
        {"a view without its camera", true, true, true, true, false, true, 5, 3, true, false, 0.0f, {}},
        {"an odd grid", true, true, true, true, true, true, 5, 3, true, true, 3.5f, {10.0f, 3.0f, 0.0f}},
        {"an even grid", true, true, true, true, true, true, 4, 7, true, true, 4.5f, {10.5f, 5.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_resources.clear();
        auto* frameObject = gametest::Create<GameBehaviour>()->get_gameObject();
        LevelGridFrame* frame = nullptr;
        if (c.frameComponent)
            frame = rt::Cast<LevelGridFrame>(gametest::AddSibling(
                frameObject->GetComponent<GameBehaviour>(), rt::ClassOf<LevelGridFrame>()));
        if (c.frame)
            g_resources[LevelGridFrame::kFrameResource] = frameObject;
        g_resources[LevelGridFrame::kBackdropResource] = gametest::Create<GameBehaviour>()->get_gameObject();
        auto* view = gametest::Create<GameBehaviour>();
        if (c.viewCamera)
            gametest::AddSibling(view, rt::ClassOf<Camera>());
        if (c.view)
            g_resources[LevelGridFrame::kViewResource] = view->get_gameObject();
        auto* outline = gametest::Create<GridFrameOutline>();
        if (c.outline)
            g_resources[LevelGridFrame::kOutlineResource] = outline->get_gameObject();
        m_level->m_themeLevel = c.themeLevel;
        m_level->m_gridFrame = nullptr;
        // Rows of one cell in the column that makes the grid that wide.
        m_level->m_gridCells->Clear();
        for (int32_t row = 0; row < c.rows; ++row)
            m_level->m_gridCells->Add(1 << (c.width - 2));
        spotObject->get_transform()->set_position(spot);
        Checked(
            [&]
            {
                m_level->SetUpLevel();
                EXPECT_EQ(m_level->get_GridFrame() != nullptr, c.framed);
                EXPECT_EQ(m_level->get_GameModeData()->IsPowerUpPermitted(3), c.framed);
                if (c.framed)
                {
                    EXPECT_EQ(m_level->get_GridFrame(), frame);
                    EXPECT_EQ(frame->m_done, c.done);
                }
                if (c.size > 0.0f)
                {
                    EXPECT_FLOAT_EQ(outline->m_size, c.size);
                    EXPECT_FALSE(outline->m_autoSize);
                    EXPECT_EQ(rt::StringToUtf8(outline->get_gameObject()->get_name()),
                              LevelGridFrame::kOutlineName);
                    EXPECT_EQ(outline->get_transform()->get_position(), c.at);
                }
                else
                    EXPECT_TRUE(outline->m_autoSize) << "untouched";
                m_level->m_gameMode->Shutdown();
                m_level->OnDisable();
            });
    }
    g_resources.clear();
    m_level->m_themeLevel = false;
    InputListenerHub::s_event2 = nullptr;
}
// A restart of a theme level keeps where its flagged objects stood, and the reloaded level's first
// set-up puts its flagged objects there in the same order; an ordinary level's restart keeps nothing.
TEST_F(LevelTest, ARestartOfAThemeLevelKeepsTheFlaggedPositionsForTheNextSetUp)
{
    auto* session = gametest::Create<GameSession>();
    Singleton<GameSession>::s_instance = session;
    gametest::Create<InputLockRegistry>();
    gametest::Create<SceneLoader>()->Awake();
    auto keepAt = [](Vector3 at, bool keep)
    {
        auto* object = gametest::Create<KeepPositionObject>();
        object->m_keep = keep;
        object->get_transform()->set_position(at);
        return object;
    };
    KeepPositionObject* first = keepAt(Vector3{1, 2, 0}, true);
    keepAt(Vector3{9, 9, 0}, false);
    KeepPositionObject* second = keepAt(Vector3{3, 4, 0}, true);
    Checked(
        [&]
        {
            KeepPositionObject::s_keptPositions = nullptr;
            UseMode<RecordingMode>();
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Restart});
            EXPECT_EQ(KeepPositionObject::s_keptPositions, nullptr) << "an ordinary level keeps nothing";

            m_level->m_themeLevel = true;
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Restart});
            ASSERT_NE(KeepPositionObject::s_keptPositions, nullptr);
            EXPECT_EQ(KeepPositionObject::s_keptPositions->get_Count(), 2) << "the flagged ones";
            m_level->m_gameMode->Shutdown();

            // The reloaded level: its flagged objects start at their scene places.
            first->get_transform()->set_position(Vector3{0, 0, 0});
            second->get_transform()->set_position(Vector3{0, 0, 0});
            UseMode<DefaultLevelMode>()->SetUpFirst();
            EXPECT_EQ(first->get_transform()->get_position().x, 1.0f);
            EXPECT_EQ(second->get_transform()->get_position().y, 4.0f);
            EXPECT_EQ(KeepPositionObject::s_keptPositions, nullptr) << "a set-up uses the list once";
        });
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    InputLockRegistry::s_instance = nullptr;
}

// Parts that count their presses, of the two kinds the activation commands look for.
} // namespace level_tests
