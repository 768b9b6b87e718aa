import QtQuick
import QtQuick.Controls
import Remote

// The reporting period picker: 230 wide, labelled "Period", the six periods
// in order. `value` is a Period; choosing an entry emits changed(period).
OutlinedCombo {
    id: pd
    property int value: 0
    signal changed(int period)
    implicitWidth: 230
    label: "Period"
    icon: "date_range"
    model: Ui.periodLabels()
    currentIndex: value
    onActivated: index => pd.changed(index)
}
