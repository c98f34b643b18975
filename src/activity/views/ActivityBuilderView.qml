import QtQuick
import Tavik.Activity

// The view of one of an activity's view builders: the builder's type, made from its module,
// with the builder's model in its `model` and, where it has one, the layout in its `layout`.
// It takes the size of the view it made. A builder of another type makes a new view; one of the
// same type hands the view its new model.
Loader {
    id: root

    // The ViewBuilder.
    property var builder
    // The CompactLayout of a compact view; unset for the others.
    property var layout

    readonly property string moduleUri: builder ? builder.moduleUri : ""
    readonly property string typeName: builder ? builder.typeName : ""

    sourceComponent: moduleUri !== "" && typeName !== "" ? ActivityViews.component(moduleUri, typeName) : null

    function hand() {
        if (!item)
            return
        if ("model" in item)
            item.model = builder ? builder.model : null
        if (layout !== undefined && "layout" in item)
            item.layout = layout
    }

    onLoaded: hand()
    onBuilderChanged: hand()
    onLayoutChanged: hand()
}
