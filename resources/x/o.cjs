/* Brimwell's skin: a Qt style sheet that themes the main window and the dialogs it opens.
   Blue push buttons with a lighter face under the pointer, tabs with a blue rule under the
   chosen one, a blue header over the file list and a blue progress bar. The window, its frames,
   labels and check boxes are left alone: they take the palette's button colour, so they
   follow the desktop's colour scheme. */

QPushButton {
    color: #ffffff;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3a6db5, stop: 1 #2b579a);
    border: 1px solid #1f4275;
    border-radius: 4px;
    padding: 3px 10px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #5087d1, stop: 1 #3a6db5);
}
QPushButton:pressed {
    background-color: #1f4275;
}
QPushButton:focus {
    border: 1px solid #e07020;
}
QPushButton:disabled {
    color: #d8e0ec;
    background-color: #8aa0c0;
    border-color: #7288a8;
}

QTabWidget::pane {
    border: 1px solid #8aa4c8;
    border-radius: 4px;
    top: -1px;
}
QTabBar::tab {
    color: #1f3d6b;
    background-color: #dfe7f3;
    border: 1px solid #8aa4c8;
    border-bottom: none;
    border-top-left-radius: 4px;
    border-top-right-radius: 4px;
    padding: 4px 12px;
    margin-right: 2px;
}
QTabBar::tab:selected {
    color: #ffffff;
    background-color: #2b579a;
    border-color: #1f4275;
}
QTabBar::tab:!selected:hover {
    background-color: #c8d6ec;
}

QTreeView {
    border: 1px solid #8aa4c8;
    selection-background-color: #2b579a;
    selection-color: #ffffff;
}
QHeaderView::section {
    color: #ffffff;
    background-color: #2b579a;
    border: none;
    border-right: 1px solid #1f4275;
    padding: 3px 4px;
}

QLineEdit, QComboBox {
    border: 1px solid #8aa4c8;
    border-radius: 3px;
    padding: 1px 4px;
}
QLineEdit:focus, QComboBox:focus {
    border: 1px solid #2b579a;
}

QProgressBar {
    border: 1px solid #8aa4c8;
    border-radius: 4px;
    text-align: center;
    color: #1f3d6b;
    background-color: #ffffff;
}
QProgressBar::chunk {
    background-color: #7fa6dc;
    border-radius: 3px;
}
