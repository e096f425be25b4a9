#pragma once

#include "ops/saveedit/save_edits.h"
#include "tools/saveeditor/save_page_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace vorn::saveeditor {

// The cities page: the city list (the filter's cities when it is in use), the chosen city's fields,
// buildings, production and citizens.
class SaveCitiesPage : public SavePage {
    Q_OBJECT

public:
    explicit SaveCitiesPage(SaveEditorWindow& window, QWidget* parent = nullptr);
    void refresh() override;
    // The chosen city's index in the save, -1 for none.
    int selectedCity() const;
    void selectCity(int index);
    // No city chosen, as after a load.
    void clearSelection();
    // The list again, as the filter now selects; then the chosen city.
    void refreshCityList();
    void showCity();

    void deleteCity();
    void addCitizen();
    void killCitizen();
    // The chosen citizen's job, mood or nationality; one edit when it changes.
    void setCitizenField(CitizenField field, int value);
    void renameCity();
    // The build queue: the entry chosen in the add list goes after the chosen entry (at the end
    // when none is chosen); the chosen entry is taken off or moved by one.
    void addToQueue();
    void removeFromQueue();
    void moveQueueUp();
    void moveQueueDown();

private:
    void showCityBuilding();
    void showCitizen();
    void moveQueueEntry(int by);

    QListWidget* lstCITY_ = nullptr;
    FieldSpin *txtCITYX_ = nullptr, *txtCITYY_ = nullptr, *txtFounded_ = nullptr, *txtFood_ = nullptr,
              *txtShields_ = nullptr, *txtPollution_ = nullptr;
    QLineEdit* txtCityName_ = nullptr;
    QLabel* lblFounded_ = nullptr;
    QComboBox* lstCityOwner_ = nullptr;
    QListWidget* lstCITYBLDG_ = nullptr;
    FieldSpin *txtImprovementYear_ = nullptr, *txtImprovementCulture_ = nullptr;
    QRadioButton *optBuildBuilding_ = nullptr, *optBuildUnit_ = nullptr;
    QComboBox* lstBLDG_ = nullptr;
    QListWidget* lstQueue_ = nullptr;
    QComboBox* lstQueueAdd_ = nullptr;
    int queueCity_ = -1;  // the city the queue shows
    QListWidget* lstCitizen_ = nullptr;
    QComboBox *lstCTZN_ = nullptr, *lstCTZNNationality_ = nullptr;
    FieldSpin* txtCTZNMood_ = nullptr;
};

}  // namespace vorn::saveeditor
