<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>AREdit</name>
    <message>
        <source>Enter ratio (W/H)</source>
        <translation>比率を入力 (幅/高さ)</translation>
    </message>
</context>
<context>
    <name>ARModel</name>
    <message>
        <source>Add Custom...</source>
        <translation>カスタムを追加…</translation>
    </message>
</context>
<context>
    <name>AnamorphosisSettings</name>
    <message>
        <source>Horizontal/Vertical</source>
        <translation>水平/垂直</translation>
    </message>
    <message>
        <source>Diagonal</source>
        <translation>対角</translation>
    </message>
</context>
<context>
    <name>AuxApplicationDelegate</name>
    <message>
        <source>Orvane Lineavo 3 is not installed.</source>
        <translation>Orvane Lineavo 3 がインストールされていません。</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3 could not be started: %1</source>
        <translation>Orvane Lineavo 3 を起動できませんでした: %1</translation>
    </message>
    <message>
        <source>The launcher could not start Orvane Lineavo 3.</source>
        <translation>ランチャーは Orvane Lineavo 3 を起動できませんでした。</translation>
    </message>
</context>
<context>
    <name>BackgroundProgressWidget</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Version</source>
        <translation>バージョン</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>ビルド</translation>
    </message>
    <message>
        <source>64 bit</source>
        <translation>64 ビット</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisCorrection</name>
    <message>
        <source>VOLUME SKEW</source>
        <translation>ボリューム変形</translation>
    </message>
</context>
<context>
    <name>CAnamorphosisSettings</name>
    <message>
        <source>Horizontal intensity</source>
        <translation>水平方向の強度</translation>
    </message>
    <message>
        <source>Vertical intensity</source>
        <translation>垂直方向の強度</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>強度</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Intensity&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>この画像の EXIF データでは完全な自動補正ができませんでした。「強度」スライダーで画像の比率をより正確に復元してください。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CApplication</name>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>申し訳ありませんが、このアプリケーションでは複数の画像を同時に開くことはできません。</translation>
    </message>
</context>
<context>
    <name>CBackgroundSaverProgressWidget</name>
    <message>
        <source>Saving %1 of %2</source>
        <translation>画像 %1 / %2 を保存中</translation>
    </message>
    <message>
        <source>Saved %1 of %2</source>
        <translation>%1 / %2 を保存しました</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了!</translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>キャンセルしました!</translation>
    </message>
    <message>
        <source>Show %1 error</source>
        <translation>%1 件のエラーを表示</translation>
    </message>
    <message>
        <source>Show %1 errors</source>
        <translation>%1 件のエラーを表示</translation>
    </message>
</context>
<context>
    <name>CBaseApplication</name>
    <message>
        <source>Cannot find resource package for blur shapes at %1.
Please, reinstall the application.</source>
        <translation>ぼかしの形状のリソースパッケージが %1 に見つかりません。
アプリケーションを再インストールしてください。</translation>
    </message>
    <message>
        <source>The correction engine could not be started.
Please, reinstall the application.</source>
        <translation>補正エンジンを起動できませんでした。
アプリケーションを再インストールしてください。</translation>
    </message>
</context>
<context>
    <name>CBaseCorrectionToolPane</name>
    <message>
        <source>Apply and close tool</source>
        <translation>適用してツールを閉じる</translation>
    </message>
    <message>
        <source>Reset tool</source>
        <translation>ツールをリセット</translation>
    </message>
</context>
<context>
    <name>CBaseGraphicsView</name>
    <message>
        <source>Before</source>
        <translation>補正前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>補正後</translation>
    </message>
</context>
<context>
    <name>CBaseMainWindow</name>
    <message>
        <source>The picture has been modified. Do you want to save changes?</source>
        <translation>画像が変更されています。変更を保存しますか？</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>画像を開く</translation>
    </message>
    <message>
        <source>Save File As</source>
        <translation>名前を付けて保存</translation>
    </message>
    <message>
        <source>The picture could not be saved.</source>
        <translation>画像を保存できませんでした。</translation>
    </message>
    <message>
        <source>“%1” cannot be saved: the name must end in one of %2.</source>
        <translation>「%1」は保存できません。名前の末尾を %2 のいずれかにしてください。</translation>
    </message>
</context>
<context>
    <name>CCafDialog</name>
    <message>
        <source>An updated version of the following Orvane Optical Module is available.</source>
        <translation>次の Orvane 光学モジュールの新しいバージョンがあります。</translation>
    </message>
    <message>
        <source>Use current version</source>
        <translation>現在のバージョンを使用</translation>
    </message>
    <message>
        <source>None of the above (correction won&apos;t be applied)</source>
        <translation>該当なし（補正は適用されません）</translation>
    </message>
    <message>
        <source>Learn more about Orvane Optical Modules</source>
        <translation>Orvane 光学モジュールの詳細</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>選択</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>ダウンロード中...</translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation>アップデート中...</translation>
    </message>
    <message>
        <source>Caf module can not be saved on your disk. Please check if you have free space.</source>
        <translation>ファイルをディスクに書き込めないため、ダウンロードに失敗しました。</translation>
    </message>
    <message>
        <source>The download failed because the file cannot be written on disk.</source>
        <translation>ファイルをディスクに書き込めないため、ダウンロードに失敗しました。</translation>
    </message>
    <message>
        <source>The download failed because of a network connection issue. Please try again.</source>
        <translation>ネットワーク接続の問題でダウンロードに失敗しました。もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>CCafDownloadProgressWidget</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
</context>
<context>
    <name>CCafItem</name>
    <message>
        <source>Installed</source>
        <translation>インストール済み</translation>
    </message>
    <message>
        <source>To be installed</source>
        <translation>ダウンロード予定</translation>
    </message>
    <message>
        <source>To be updated</source>
        <translation>アップデート予定</translation>
    </message>
</context>
<context>
    <name>CCheckForUpdateManager</name>
    <message>
        <source>You are using the latest version of %1.</source>
        <translation>%1 は最新バージョンです。</translation>
    </message>
    <message>
        <source>Check for update error: %1</source>
        <translation>アップデートの確認エラー: %1</translation>
    </message>
    <message>
        <source>The update service&apos;s host setting cannot be read.</source>
        <translation>アップデートサービスのホスト設定を読み取れません。</translation>
    </message>
    <message>
        <source>The update service refused the connection.</source>
        <translation>アップデートサービスが接続を拒否しました。</translation>
    </message>
    <message>
        <source>The update service&apos;s host was not found.</source>
        <translation>アップデートサービスのホストが見つかりませんでした。</translation>
    </message>
    <message>
        <source>The update service did not answer in time.</source>
        <translation>アップデートサービスから時間内に応答がありませんでした。</translation>
    </message>
    <message>
        <source>The update service&apos;s certificate was not accepted.</source>
        <translation>アップデートサービスの証明書が受け入れられませんでした。</translation>
    </message>
    <message>
        <source>The update service cannot be reached.</source>
        <translation>アップデートサービスに接続できません。</translation>
    </message>
</context>
<context>
    <name>CComponentPage</name>
    <message>
        <source>No photo editor and no Photoshop plug-in folder were found on this machine: the standalone application is installed on its own.</source>
        <translation>このコンピューターには写真編集アプリも Photoshop のプラグインフォルダーも見つかりません。スタンドアロンアプリケーションのみをインストールします。</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>参照...</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>インストール</translation>
    </message>
</context>
<context>
    <name>CCropCorrection</name>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
</context>
<context>
    <name>CCropSettings</name>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Crop (C)</source>
        <translation>切り抜き (C)</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>縦横比</translation>
    </message>
    <message>
        <source>Constrain to image</source>
        <translation>画像内に制限</translation>
    </message>
    <message>
        <source>Unconstrained</source>
        <translation>制限なし</translation>
    </message>
    <message>
        <source>Preserve</source>
        <translation>元の比率</translation>
    </message>
    <message>
        <source>Correction type changed</source>
        <translation>補正の種類を変更</translation>
    </message>
    <message>
        <source>Aspect ratio changed</source>
        <translation>縦横比を変更</translation>
    </message>
    <message>
        <source>Automatic mode is only available for Perspective and Horizon tool</source>
        <translation>自動モードは遠近補正と水平線のツールでのみ使用できます</translation>
    </message>
</context>
<context>
    <name>CCropToolPane</name>
    <message>
        <source>Form</source>
        <translation>補正</translation>
    </message>
    <message>
        <source>Show grid</source>
        <translation>グリッドを表示</translation>
    </message>
    <message>
        <source>Mask opacity</source>
        <translation>マスクの不透明度</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
</context>
<context>
    <name>CDistortionCorrection</name>
    <message>
        <source>DISTORTION</source>
        <translation>歪曲収差</translation>
    </message>
</context>
<context>
    <name>CDistortionSettings</name>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Automatic with Orvane Vitrel Module</source>
        <translation>Orvane Vitreal モジュールで自動補正</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手動</translation>
    </message>
    <message>
        <source>Tooltip on the camera icon</source>
        <translation>補正対象のカメラ</translation>
    </message>
    <message>
        <source>Tooltip on the lens icon</source>
        <translation>補正対象のレンズ</translation>
    </message>
    <message>
        <source>Barrel</source>
        <translation>樽型</translation>
    </message>
    <message>
        <source>Pincushion</source>
        <translation>糸巻き型</translation>
    </message>
    <message>
        <source>FishEye</source>
        <translation>魚眼</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>強度</translation>
    </message>
    <message>
        <source>Original image file</source>
        <translation>元の画像ファイル</translation>
    </message>
    <message>
        <source>The automated distortion correction needs information from the original image file before it can be applied.</source>
        <translation>自動歪曲補正を適用するには、元の画像ファイルの情報が必要です。</translation>
    </message>
    <message>
        <source>Open original image</source>
        <translation>元の画像を開く</translation>
    </message>
    <message>
        <source>No Orvane Vitreal module is available to correct this image.</source>
        <translation>この画像を補正できる Orvane Vitreal モジュールはありません。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module for this image must be updated.</source>
        <translation>この画像の Orvane Vitreal モジュールを更新する必要があります。</translation>
    </message>
    <message>
        <source>Update module</source>
        <translation>モジュールを更新</translation>
    </message>
    <message>
        <source>A Orvane Vitreal Module must be downloaded for this image.</source>
        <translation>この画像には Orvane Vitreal モジュールのダウンロードが必要です。</translation>
    </message>
    <message>
        <source>Download module</source>
        <translation>モジュールをダウンロード</translation>
    </message>
    <message>
        <source>Several possible Orvane Vitreal Modules are available to correct Distortion on this image.</source>
        <translation>この画像の歪曲を補正できる Orvane Vitreal モジュールが複数あります。</translation>
    </message>
    <message>
        <source>Choose module</source>
        <translation>モジュールを選択</translation>
    </message>
    <message>
        <source>The Orvane Vitreal module could not be backed up, so it was not deleted.</source>
        <translation>Orvane Vitreal モジュールをバックアップできなかったため、削除しませんでした。</translation>
    </message>
</context>
<context>
    <name>CErrorDialog</name>
    <message>
        <source>1 image couldn&apos;t be saved as </source>
        <translation>1 枚の画像を保存できませんでした。理由: </translation>
    </message>
    <message>
        <source>%1 images couldn&apos;t be saved as </source>
        <translation>%1 枚の画像を保存できませんでした。理由: </translation>
    </message>
    <message>
        <source>the input image could not be found.</source>
        <translation>元の画像が見つかりません。</translation>
    </message>
    <message>
        <source>a file with the same name already exists in the destination folder.</source>
        <translation>保存先フォルダーに同じ名前のファイルが既にあります。</translation>
    </message>
    <message>
        <source>there&apos;s no more space on the destination drive.</source>
        <translation>保存先ドライブに空き容量がありません。</translation>
    </message>
    <message>
        <source>the destination folder is write protected.</source>
        <translation>保存先フォルダーは書き込み禁止です。</translation>
    </message>
    <message>
        <source>the destination folder couldn&apos;t be found.</source>
        <translation>保存先フォルダーが見つかりません。</translation>
    </message>
    <message>
        <source>a processing error occurred.</source>
        <translation>処理エラーが発生しました。</translation>
    </message>
    <message>
        <source>the operation was canceled.</source>
        <translation>操作がキャンセルされました。</translation>
    </message>
</context>
<context>
    <name>CFileDataModel</name>
    <message>
        <source>Invalid file format</source>
        <translation>無効なファイル形式です</translation>
    </message>
    <message>
        <source>A file with the same name already exists in this folder</source>
        <translation>このフォルダーには同じ名前のファイルが既にあります</translation>
    </message>
    <message>
        <source>This file cannot currently be modified</source>
        <translation>このファイルは現在変更できません</translation>
    </message>
</context>
<context>
    <name>CFileSaveDialog</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CFileSelectionForExifDialog</name>
    <message>
        <source>Load original image</source>
        <translation>元画像を読み込む</translation>
    </message>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>ファイルに有効な EXIF データがありません</translation>
    </message>
</context>
<context>
    <name>CFinishPage</name>
    <message>
        <source>The installation did not succeed.</source>
        <translation>インストールに失敗しました。</translation>
    </message>
    <message>
        <source>The sample pictures are in %1.</source>
        <translation>サンプル画像は %1 にあります。</translation>
    </message>
    <message>
        <source>The sample pictures could not be installed: %1</source>
        <translation>サンプル画像をインストールできませんでした: %1</translation>
    </message>
    <message>
        <source>The Photoshop plug-in is in %1.</source>
        <translation>Photoshop プラグインは %1 にあります。</translation>
    </message>
    <message>
        <source>The Photoshop plug-in could not be installed: %1</source>
        <translation>Photoshop プラグインをインストールできませんでした: %1</translation>
    </message>
</context>
<context>
    <name>CFolderPathCtrl</name>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>選択したフォルダーが見つかりません。フォルダーが移動されていないこと、ディスクが接続されていることを確認してください。</translation>
    </message>
</context>
<context>
    <name>CGlobalStrings</name>
    <message>
        <source>Image files</source>
        <translation>画像ファイル</translation>
    </message>
    <message>
        <source>%1 Image files</source>
        <translation>%1 画像ファイル</translation>
    </message>
</context>
<context>
    <name>CHorizonCorrection</name>
    <message>
        <source>HORIZON</source>
        <translation>水平線</translation>
    </message>
</context>
<context>
    <name>CHorizonSettings</name>
    <message>
        <source>Rotation</source>
        <translation>角度</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>補正</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Horizontal level</source>
        <translation>水平レベル</translation>
    </message>
    <message>
        <source>Vertical level</source>
        <translation>垂直レベル</translation>
    </message>
    <message>
        <source>The horizon of this image could not be automatically corrected.</source>
        <translation>この画像の水平線は自動補正できませんでした。</translation>
    </message>
</context>
<context>
    <name>CHorizonToolPane</name>
    <message>
        <source>Form</source>
        <translation>補正</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>線の色</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>プレビュー</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
</context>
<context>
    <name>CKeystoningCorrection</name>
    <message>
        <source>PERSPECTIVE</source>
        <translation>遠近補正</translation>
    </message>
</context>
<context>
    <name>CKeystoningSettings</name>
    <message>
        <source>Verticals &amp; Horizontals</source>
        <translation>垂直線と水平線</translation>
    </message>
    <message>
        <source>Verticals only</source>
        <translation>垂直線のみ</translation>
    </message>
    <message>
        <source>Horizontals only</source>
        <translation>水平線のみ</translation>
    </message>
    <message>
        <source>Up / Down</source>
        <translation>上 / 下</translation>
    </message>
    <message>
        <source> Left / Right</source>
        <translation>左 / 右</translation>
    </message>
    <message>
        <source>Horizontal / Vertical Ratio</source>
        <translation>H / V 比率</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>強度</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>補正</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Force vertical parallel</source>
        <translation>垂直線を平行にする</translation>
    </message>
    <message>
        <source>Force horizontal parallel</source>
        <translation>水平線を平行にする</translation>
    </message>
    <message>
        <source>Force Rectangle</source>
        <translation>長方形</translation>
    </message>
    <message>
        <source>8 points</source>
        <translation>8 点</translation>
    </message>
    <message>
        <source>Auto correct</source>
        <translation>自動補正</translation>
    </message>
    <message>
        <source>The perspective of this image could not be automatically corrected.</source>
        <translation>この画像の遠近は自動補正できませんでした。</translation>
    </message>
    <message>
        <source>EXIF data present in this image did not allow for a fully automated correction. Please use the &quot;Ratio&quot; slider to more accurately recover the proportions of the image.</source>
        <translation>この画像の EXIF データでは完全な自動補正ができませんでした。「H / V 比率」スライダーで画像の比率をより正確に復元してください。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CKeystoningToolPane</name>
    <message>
        <source>Form</source>
        <translation>補正</translation>
    </message>
    <message>
        <source>Line Color</source>
        <translation>線の色</translation>
    </message>
    <message>
        <source>Vertical lines</source>
        <translation>垂直線</translation>
    </message>
    <message>
        <source>Horizontal lines</source>
        <translation>水平線</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>プレビュー</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
</context>
<context>
    <name>CLanguageManager</name>
    <message>
        <source>language name</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>language number</source>
        <translation>1041</translation>
    </message>
</context>
<context>
    <name>CLinuxInstallerHost</name>
    <message>
        <source>No sample pictures were found in %1.</source>
        <translation>%1 にサンプル画像が見つかりません。</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>フォルダー %1 を作成できませんでした。</translation>
    </message>
    <message>
        <source>%1 could not be copied to %2.</source>
        <translation>%1 を %2 にコピーできませんでした。</translation>
    </message>
    <message>
        <source>The Photoshop plug-in %1 is missing from this installation.</source>
        <translation>Photoshop プラグイン %1 がこのインストールにありません。</translation>
    </message>
    <message>
        <source>The set-up cannot go on while %1 is running.</source>
        <translation>%1 の実行中はセットアップを続行できません。</translation>
    </message>
    <message>
        <source>Waiting for %1 to close. If it asks about unsaved changes, answer there.</source>
        <translation>%1 が終了するのを待っています。未保存の変更について確認された場合は、そちらで回答してください。</translation>
    </message>
    <message>
        <source>Stop waiting</source>
        <translation>待機をやめる</translation>
    </message>
</context>
<context>
    <name>CLoupeGraphicsItem</name>
    <message>
        <source>Press Shift to slow cursor</source>
        <translation>Shift キーでカーソルを遅くする</translation>
    </message>
</context>
<context>
    <name>CMainWindow</name>
    <message>
        <source>Your image is not saved yet.</source>
        <translation>画像はまだ保存されていません。</translation>
    </message>
    <message>
        <source>Some of your images are not saved yet.</source>
        <translation>一部の画像はまだ保存されていません。</translation>
    </message>
    <message>
        <source>Do you want to quit anyway?</source>
        <translation>それでも終了しますか?</translation>
    </message>
    <message>
        <source>Photoshop has been crashed. Would you like to save image to the file?</source>
        <translation>画像をPhotoshopに戻せませんでした。ファイルに保存しますか?</translation>
    </message>
    <message>
        <source>The image saver stopped before your image was saved.</source>
        <translation>画像が保存される前に保存処理が停止しました。</translation>
    </message>
    <message>
        <source>Saving your image is taking too long.</source>
        <translation>画像の保存に時間がかかりすぎています。</translation>
    </message>
    <message>
        <source>The picture stays open so that no work is lost.</source>
        <translation>作業が失われないよう、画像は開いたままになります。</translation>
    </message>
    <message>
        <source>Your image could not be saved.</source>
        <translation>画像を保存できませんでした。</translation>
    </message>
    <message>
        <source>The window stays open so that no work is lost.</source>
        <translation>作業が失われないよう、ウィンドウは開いたままです。</translation>
    </message>
    <message>
        <source>All your corrections will be reset. Do you want to rotate image?</source>
        <translation>画像を回転すると、これまでの変更はすべて失われます。画像を回転してもよろしいですか？</translation>
    </message>
    <message>
        <source>Standard Display</source>
        <translation>全画面表示を終了</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全画面表示</translation>
    </message>
    <message>
        <source>&amp;Show Controls</source>
        <translation>コントロールを表示(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>コントロールを非表示(&amp;H)</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>グリッドを表示(&amp;G)</translation>
    </message>
    <message>
        <source>Hide Grid overlay</source>
        <translation>グリッドを非表示(&amp;G)</translation>
    </message>
    <message>
        <source>Sorry, file could not be opened</source>
        <translation>画像ファイルを読み込めません。</translation>
    </message>
    <message>
        <source>Perspective correction cannot be applied from current anchor points location</source>
        <translation>現在のアンカーポイントの位置では遠近補正を適用できません。</translation>
    </message>
    <message>
        <source>Orvane Lineavo cannot find the EXIF data it needs in this file. It is probably not the original image file.</source>
        <translation>Orvane Lineavo はこのファイルに必要な EXIF データを見つけられません。元の画像ファイルではない可能性があります。</translation>
    </message>
    <message>
        <source>Image can not be processed with current parameters</source>
        <translation>現在のパラメーターでは画像を処理できません。</translation>
    </message>
    <message>
        <source>Sorry but this application doesn&apos;t support opening multiply images</source>
        <translation>申し訳ありませんが、このアプリケーションでは複数の画像を同時に開くことはできません。</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>終了(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>環境設定(&amp;P)</translation>
    </message>
    <message>
        <source>Display corrected and initial image one behind the other</source>
        <translation>補正後の画像と元の画像を切り替えて表示</translation>
    </message>
    <message>
        <source>Press &quot;%1&quot; to toggle</source>
        <translation>「%1」キーで切り替え</translation>
    </message>
    <message>
        <source>Return to recent images</source>
        <translation>最近の画像に戻る</translation>
    </message>
    <message>
        <source>Return to image browser</source>
        <translation>画像ブラウザーに戻る</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>並べ替え</translation>
    </message>
    <message>
        <source>Shooting date</source>
        <translation>撮影日順</translation>
    </message>
    <message>
        <source>Modification date</source>
        <translation>更新日順</translation>
    </message>
    <message>
        <source>Alphabetical order</source>
        <translation>名前順</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>ファイルの種類順</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>昇順</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>降順</translation>
    </message>
    <message>
        <source>Thumbnail size</source>
        <translation>サムネイルのサイズ</translation>
    </message>
    <message>
        <source>No path defined</source>
        <translation>パスが指定されていません</translation>
    </message>
    <message>
        <source>The selected image could not be found. Please check that the file was not moved and that the disk is connected.</source>
        <translation>選択した画像が見つかりません。ファイルが移動されていないこと、ディスクが接続されていることを確認してください。</translation>
    </message>
    <message>
        <source>The selected folder could not be found. Please check that the folder was not moved and that the disk is connected.</source>
        <translation>選択したフォルダーが見つかりません。フォルダーが移動されていないこと、ディスクが接続されていることを確認してください。</translation>
    </message>
    <message>
        <source>Reset all tools</source>
        <translation>すべてのツールをリセット</translation>
    </message>
    <message>
        <source>Reset all</source>
        <translation>すべてリセット</translation>
    </message>
    <message>
        <source>You have no image history yet</source>
        <translation>画像の履歴はまだありません</translation>
    </message>
    <message>
        <source>No image found in current directory</source>
        <translation>現在のフォルダーに画像が見つかりません</translation>
    </message>
    <message>
        <source>Waiting for your image to be saved…</source>
        <translation>画像の保存を待っています…</translation>
    </message>
    <message>
        <source>Not opened: %1</source>
        <translation>開かれなかったファイル: %1</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>ダイアログ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>回転</translation>
    </message>
    <message>
        <source>Don&apos;t save</source>
        <translation>保存しない</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Quit without saving</source>
        <translation>保存せずに終了</translation>
    </message>
    <message>
        <source>Don&apos;t quit</source>
        <translation>終了しない</translation>
    </message>
</context>
<context>
    <name>CNativeDialogs</name>
    <message>
        <source>“%1” is read-only. Do you want to replace it?</source>
        <translation>「%1」は読み取り専用です。置き換えますか？</translation>
    </message>
    <message>
        <source>“%1” already exists. Do you want to replace it?</source>
        <translation>「%1」はすでに存在します。置き換えますか？</translation>
    </message>
</context>
<context>
    <name>COrvaneImageWrapper</name>
    <message>
        <source>This image cannot be processed since it was taken with a camera that is not supported by this version of %1.</source>
        <translation>この画像は、このバージョンの %1 でサポートされていないカメラで撮影されたため、処理できません。</translation>
    </message>
</context>
<context>
    <name>COutsidePanelWidget</name>
    <message>
        <source>Collapse</source>
        <translation>折りたたむ</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>展開</translation>
    </message>
    <message>
        <source>Module disabled</source>
        <translation>モジュールを無効化</translation>
    </message>
    <message>
        <source>Module enabled</source>
        <translation>モジュールを有効化</translation>
    </message>
    <message>
        <source>Reset module</source>
        <translation>モジュールをリセット</translation>
    </message>
</context>
<context>
    <name>CProgressLabel</name>
    <message>
        <source>Processing</source>
        <translation>処理中</translation>
    </message>
</context>
<context>
    <name>CRemainingTimer</name>
    <message>
        <source>About 1 second remaining</source>
        <translation>残り約1秒</translation>
    </message>
    <message>
        <source>About %1 seconds remaining</source>
        <translation>残り約%1秒</translation>
    </message>
    <message>
        <source>About 1 minute remaining</source>
        <translation>残り約1分</translation>
    </message>
    <message>
        <source>About %1 minutes remaining</source>
        <translation>残り約%1分</translation>
    </message>
    <message>
        <source>About 1 hour remaining</source>
        <translation>残り約1時間</translation>
    </message>
    <message>
        <source>About %1 hours remaining</source>
        <translation>残り約%1時間</translation>
    </message>
    <message>
        <source>Less than %1 hours remaining</source>
        <translation>残り%1時間未満</translation>
    </message>
</context>
<context>
    <name>CSetupWizard</name>
    <message>
        <source>Orvane Lineavo 3 Setup</source>
        <translation>Orvane Lineavo 3 セットアップ</translation>
    </message>
</context>
<context>
    <name>CThumbnailsView</name>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Do you really want to delete this image from the disk?</source>
        <translation>この画像をディスクから削除しますか？</translation>
    </message>
    <message>
        <source>Trash not found.</source>
        <translation>ゴミ箱が見つかりません。</translation>
    </message>
    <message>
        <source>File could not be moved to the trash.</source>
        <translation>ファイルをゴミ箱に移動できませんでした。</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>No file manager could show the folder %1.</source>
        <translation>フォルダー %1 を表示できるファイルマネージャーがありません。</translation>
    </message>
</context>
<context>
    <name>CTiltShiftCorrection</name>
    <message>
        <source>MINIATURE EFFECT</source>
        <translation>ミニチュア効果</translation>
    </message>
</context>
<context>
    <name>CTiltShiftSettings</name>
    <message>
        <source>Circular</source>
        <translation>円形</translation>
    </message>
    <message>
        <source>Circular soft</source>
        <translation>円形 (ソフト)</translation>
    </message>
    <message>
        <source>Circular sharp</source>
        <translation>円形 (シャープ)</translation>
    </message>
    <message>
        <source>6 Blades</source>
        <translation>6 枚羽根</translation>
    </message>
    <message>
        <source>8 Blades</source>
        <translation>8 枚羽根</translation>
    </message>
    <message>
        <source>9 Blades</source>
        <translation>9 枚羽根</translation>
    </message>
    <message>
        <source>Tiltshift correction is activated</source>
        <translation>ミニチュア効果を有効化</translation>
    </message>
    <message>
        <source>Tiltshift correction is applied</source>
        <translation>ミニチュア効果を適用</translation>
    </message>
    <message>
        <source>Tiltshift blur symmetric %1</source>
        <translation>対称ぼかし %1</translation>
    </message>
    <message>
        <source>Tiltshift pos symmetric %1</source>
        <translation>対称位置 %1</translation>
    </message>
    <message>
        <source>Tiltshift blur shape %1</source>
        <translation>ぼかしの形状 %1</translation>
    </message>
</context>
<context>
    <name>CafDialog</name>
    <message>
        <source>Orvane Optical Module selection</source>
        <translation>Orvane 光学モジュールの選択</translation>
    </message>
    <message>
        <source>Orvane Optical Module Selection</source>
        <translation>Orvane 光学モジュールの選択</translation>
    </message>
    <message>
        <source>WHICH ORVANE OPTICAL MODULE CORRESPONDS TO THIS IMAGE?</source>
        <translation>この画像に対応する Orvane 光学モジュールはどれですか？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
</context>
<context>
    <name>CheckForUpdateDialog</name>
    <message>
        <source>New update available</source>
        <translation>新しいアップデートがあります</translation>
    </message>
    <message>
        <source>Remind me later</source>
        <translation>後で通知する</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
</context>
<context>
    <name>DistortionOutsideWidget</name>
    <message>
        <source>Delete current Orvane Vitreal Module</source>
        <translation>現在の Orvane Vitreal モジュールを削除</translation>
    </message>
</context>
<context>
    <name>ErrorDialog</name>
    <message>
        <source>What went wrong?</source>
        <translation>問題の内容</translation>
    </message>
</context>
<context>
    <name>FileSaveDialog</name>
    <message>
        <source>Dialog</source>
        <translation>ダイアログ</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG品質:</translation>
    </message>
    <message>
        <source>TIFF quality:</source>
        <translation>TIFF品質:</translation>
    </message>
    <message>
        <source>converted and compressed</source>
        <translation>8ビット圧縮</translation>
    </message>
    <message>
        <source>converted</source>
        <translation>8ビット</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>16ビット</translation>
    </message>
</context>
<context>
    <name>FileSelectionForExifDialog</name>
    <message>
        <source>Open original image</source>
        <translation>元画像を読み込む</translation>
    </message>
    <message>
        <source>ORVANE LINEAVO NEEDS TO OPEN THE ORIGINAL IMAGE FILE</source>
        <translation>Orvane Lineavo は元の画像ファイルを開く必要があります</translation>
    </message>
    <message>
        <source>Why do I need to do that?</source>
        <translation>なぜ必要なのですか？</translation>
    </message>
    <message>
        <source>In order to correct optical distortion, Orvane Lineavo requires very precise information about the shooting parameters. This information is available in the EXIF data of the file taken by your camera, but it is not present in the current image - possibly because of modification to the photo in another software.

The file you will provide here will not be modified, Orvane Lineavo will only retrieve this data.</source>
        <translation>光学的な歪みを補正するために、Orvane Lineavo には撮影条件の正確な情報が必要です。この情報はカメラで撮影したファイルの EXIF データにありますが、現在の画像にはありません。別のソフトウェアで写真が変更されたためと考えられます。

ここで指定するファイルは変更されません。Orvane Lineavo はこのデータを読み取るだけです。</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;About</source>
        <translation>Orvane Lineavo 3 について(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>ファイルを開く(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>名前を付けて保存(&amp;A)...</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>環境設定(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>フルスクリーン(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Hide Controls</source>
        <translation>コントロールを隠す(&amp;H)</translation>
    </message>
    <message>
        <source>Hide controls</source>
        <translation>コントロールを隠す</translation>
    </message>
    <message>
        <source>H&amp;ide Loupe</source>
        <translation>ルーペを隠す(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Online user guide</source>
        <translation>オンラインユーザーガイド(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Getting started...</source>
        <translation>Orvane Academy(&amp;G)</translation>
    </message>
    <message>
        <source>&amp;Check for updates...</source>
        <translation>アップデートを確認(&amp;C)...</translation>
    </message>
    <message>
        <source>&amp;Visit web site</source>
        <translation>Web サイトを表示(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>終了(&amp;E)</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>切り抜き</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>元に戻す(&amp;U)</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>やり直し(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>Recent images</source>
        <translation>最近使ったファイルを開く</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>フォルダーを開く</translation>
    </message>
    <message>
        <source>Display corrected and initial image side by side</source>
        <translation>補正後の画像と元の画像を並べて表示</translation>
    </message>
    <message>
        <source>Fit to screen</source>
        <translation>画面に合わせる</translation>
    </message>
    <message>
        <source>Zoom to 100 %</source>
        <translation>100% に拡大</translation>
    </message>
    <message>
        <source>Compare with current Snapshot</source>
        <translation>元の画像と比較</translation>
    </message>
    <message>
        <source>Show Grid overlay</source>
        <translation>グリッドを表示(&amp;G)</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>左に回転</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>右に回転</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>前の画像</translation>
    </message>
    <message>
        <source>Next image</source>
        <translation>次の画像</translation>
    </message>
    <message>
        <source>Open folder...</source>
        <translation>フォルダーを開く...</translation>
    </message>
    <message>
        <source>Open recent folder</source>
        <translation>最近使ったフォルダーを開く</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Image
browser</source>
        <translation>画像
ブラウザー</translation>
    </message>
    <message>
        <source>Recent
images</source>
        <translation>最近の
画像</translation>
    </message>
    <message>
        <source>Open new image</source>
        <translation>新しい画像を開く</translation>
    </message>
    <message>
        <source>Online user guide</source>
        <translation>オンラインユーザーガイド</translation>
    </message>
    <message>
        <source>He&amp;lp</source>
        <translation>ヘルプ(&amp;L)</translation>
    </message>
    <message>
        <source>F&amp;ile</source>
        <translation>ファイル(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>表示(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>ウィンドウ</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
</context>
<context>
    <name>OrvaneAperturePluginlnvo3</name>
    <message>
        <source>%1 hours</source>
        <translation>%1 時間</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>0 seconds</source>
        <translation>0 秒</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>経過時間: %1</translation>
    </message>
    <message>
        <source>Waiting for %1 to finish. Close %2 to return to Aperture.</source>
        <translation>%1 の終了を待っています。Aperture に戻るには %2 を閉じてください。</translation>
    </message>
    <message>
        <source>Selecting preset...</source>
        <translation>プリセットを選択しています...</translation>
    </message>
    <message>
        <source>Processing image %1 out of %2...</source>
        <translation>画像 %2 枚中 %1 枚目を処理しています...</translation>
    </message>
    <message>
        <source>%1 - Batch Processing</source>
        <translation>%1 - バッチ処理</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>キャンセルしています...</translation>
    </message>
    <message>
        <source>Aperture gave no editable file for the version.</source>
        <translation>Aperture からこのバージョンの編集可能なファイルが渡されませんでした。</translation>
    </message>
    <message>
        <source>Error launching application: %1</source>
        <translation>アプリケーションの起動エラー: %1</translation>
    </message>
    <message>
        <source>%1 image(s) were successfully processed</source>
        <translation>%1 枚の画像を正常に処理しました</translation>
    </message>
    <message>
        <source>
%1 image(s) could not be processed.</source>
        <translation>
%1 枚の画像を処理できませんでした。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File does not contain any valid EXIF data</source>
        <translation>ファイルに有効な EXIF データがありません</translation>
    </message>
    <message>
        <source>px</source>
        <translation>ピクセル</translation>
    </message>
    <message>
        <source>in</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Mac free space drive message</source>
        <translation>システムディスクの空き容量が不足しているため、Orvane Lineavo 3 を起動できません。</translation>
    </message>
    <message>
        <source>Out of memory. Program will be closed.</source>
        <translation>使用できるメモリが不足しているため、Orvane Lineavo 3 を終了します。
他のプログラムをいくつか終了してから、Orvane Lineavo 3 をもう一度起動してください。</translation>
    </message>
    <message>
        <source>%1 has run out of memory. The application may now become unstable. Please close %2 and Photoshop, quit all other programs running, and try again.</source>
        <translation>%1 のメモリが不足しました。アプリケーションが不安定になる可能性があります。%2 と Photoshop を閉じ、実行中の他のプログラムをすべて終了してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Unhandled exception. Program will be closed.</source>
        <translation>処理されない例外が発生したため、Orvane Lineavo 3 を終了します。</translation>
    </message>
    <message>
        <source>Sorry, but this file type is not supported. Please, try again.</source>
        <translation>申し訳ありませんが、この種類のファイルはサポートされていません。もう一度お試しください。</translation>
    </message>
    <message>
        <source>Sorry, but type of these files are not supported. Please, try again.</source>
        <translation>申し訳ありませんが、これらのファイルの種類はサポートされていません。もう一度お試しください。</translation>
    </message>
    <message>
        <source>%1 is already running but does not answer. Wait until it responds, or close it, and try again.</source>
        <translation>%1 は既に起動していますが、応答がありません。応答するまで待つか、終了してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>_OrvanePE</source>
        <translation>_OrvaneLN</translation>
    </message>
    <message>
        <source>The picture “%1” is damaged or incomplete.</source>
        <translation>画像「%1」は破損しているか、不完全です。</translation>
    </message>
    <message>
        <source>The picture “%1” is too large to be opened on this computer.</source>
        <translation>画像「%1」は大きすぎるため、このコンピューターでは開けません。</translation>
    </message>
    <message>
        <source>The file “%1” does not exist.</source>
        <translation>ファイル「%1」は存在しません。</translation>
    </message>
    <message>
        <source>“%1” is a folder, not a picture.</source>
        <translation>「%1」はフォルダーです。画像ではありません。</translation>
    </message>
    <message>
        <source>“%1” is not a regular file and cannot be opened.</source>
        <translation>「%1」は通常のファイルではないため、開けません。</translation>
    </message>
    <message>
        <source>You do not have permission to read the file “%1”.</source>
        <translation>ファイル「%1」を読み取る権限がありません。</translation>
    </message>
</context>
<context>
    <name>QShortcut</name>
    <message>
        <source>Backspace</source>
        <translation>Backspace</translation>
    </message>
</context>
<context>
    <name>TiltShiftSettings</name>
    <message>
        <source>Blur shape</source>
        <translation>ぼかしの形状</translation>
    </message>
    <message>
        <source>Symmetric position</source>
        <translation>対称位置</translation>
    </message>
    <message>
        <source>Symmetric blur</source>
        <translation>対称ぼかし</translation>
    </message>
</context>
<context>
    <name>TiltShiftToolPane</name>
    <message>
        <source>Line Color</source>
        <translation>線の色</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
</context>
<context>
    <name>aboutDlg</name>
    <message>
        <source>About %1</source>
        <translation>%1 について</translation>
    </message>
    <message>
        <source>© Orvane Labs. All rights reserved.</source>
        <translation>© Orvane Labs. All rights reserved.</translation>
    </message>
    <message>
        <source>Perfect geometry for every photograph</source>
        <translation>すべての写真に完璧なジオメトリを</translation>
    </message>
    <message>
        <source>Orvane Lineavo 3</source>
        <translation>Orvane Lineavo 3</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot; style=&quot;color:#747474; text-decoration:underline;&quot;&gt;www.orvanelabs.com&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1&quot; style=&quot;color:#747474; text-decoration:underline;&quot;&gt;www.orvanelabs.com&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;%1 is a trademark of Orvane Labs. All other trademarks are the property of their respective owners.&lt;/p&gt;&lt;p&gt;%1 is protected by patents of Orvane Labs. &lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Orvane Labs patents&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 uses the following libraries, whose licences follow.&lt;/p&gt;</source>
        <translation>&lt;p&gt;%1 は Orvane Labs の商標です。その他の商標はそれぞれの所有者に帰属します。&lt;/p&gt;&lt;p&gt;%1 は Orvane Labs の特許により保護されています。&lt;a href=&quot;https://www.orvanelabs.com/intl/redirect/ln/patents&quot; style=&quot;color:#747474;&quot;&gt;Orvane Labs の特許&lt;/a&gt;&lt;/p&gt;&lt;p&gt;%1 は次のライブラリを使用しています。各ライセンスを以下に示します。&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>baseUIPanelWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Reset correction</source>
        <translation>補正をリセット</translation>
    </message>
</context>
<context>
    <name>installerPanes</name>
    <message>
        <source>Select components to install</source>
        <translation>インストールするコンポーネントを選択</translation>
    </message>
    <message>
        <source>Finalization</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>standalone application</source>
        <translation>スタンドアロンアプリケーション</translation>
    </message>
    <message>
        <source>Lightroom plugin</source>
        <translation>Lightroom プラグイン</translation>
    </message>
    <message>
        <source>Aperture plugin</source>
        <translation>Aperture プラグイン</translation>
    </message>
    <message>
        <source>Photoshop CS3 plugin</source>
        <translation>Photoshop CS3 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop CS4 plugin</source>
        <translation>Photoshop CS4 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop CS5 plugin</source>
        <translation>Photoshop CS5 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop CS6 plugin</source>
        <translation>Photoshop CS6 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop CC plugin</source>
        <translation>Photoshop CC プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 9 plugin</source>
        <translation>Photoshop Elements 9 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 10 plugin</source>
        <translation>Photoshop Elements 10 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 11 plugin</source>
        <translation>Photoshop Elements 11 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 12 plugin</source>
        <translation>Photoshop Elements 12 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 13 plugin</source>
        <translation>Photoshop Elements 13 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 14 plugin</source>
        <translation>Photoshop Elements 14 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 15 plugin</source>
        <translation>Photoshop Elements 15 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop Elements 2018 plugin</source>
        <translation>Photoshop Elements 2018 プラグイン</translation>
    </message>
    <message>
        <source>Photoshop plugin destination:</source>
        <translation>Photoshop プラグインのインストール先:</translation>
    </message>
    <message>
        <source>Select photoshop plugin destination folder</source>
        <translation>Photoshop プラグインのインストール先フォルダーを選択</translation>
    </message>
    <message>
        <source>You need to close %@ to continue</source>
        <translation>続行するには %@ を終了してください</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Failed to install. Please delete the following directory: %@</source>
        <translation>インストールに失敗しました。次のフォルダーを削除してください: %@</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>You have successfully installed %@</source>
        <translation>%@ のインストールが完了しました</translation>
    </message>
    <message>
        <source>Launch %@ standalone application now</source>
        <translation>%@ スタンドアロンアプリケーションを今すぐ起動</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the product
improvement program. This can always be changed later in the preferences</source>
        <translation>製品改善プログラムに匿名で参加することに同意します。
この設定は後から環境設定でいつでも変更できます</translation>
    </message>
    <message>
        <source>The Photoshop plugin destination must be a full folder path, starting with / or ~/: %@</source>
        <translation>Photoshop プラグインの保存先には、/ または ~/ で始まる完全なフォルダーパスを指定してください: %@</translation>
    </message>
</context>
<context>
    <name>preferences</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>preferencesDlg</name>
    <message>
        <source>Preferences</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>言語：</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>背景色：</translation>
    </message>
    <message>
        <source>Overlay grid size</source>
        <translation>グリッドのサイズ：</translation>
    </message>
    <message>
        <source>Display image size / Unit</source>
        <translation>画像サイズを表示</translation>
    </message>
    <message>
        <source>Automatically check for updates every 24h</source>
        <translation>24時間ごとにアップデートを自動確認</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>今すぐ確認</translation>
    </message>
    <message>
        <source>I agree to participate anonymously in the </source>
        <translation>匿名での参加に同意します：</translation>
    </message>
    <message>
        <source>Product Improvement Program</source>
        <translation>製品改善プログラム</translation>
    </message>
    <message>
        <source>Send crash reports</source>
        <translation>クラッシュレポートを送信</translation>
    </message>
</context>
<context>
    <name>settingsWidget</name>
    <message>
        <source>Form</source>
        <translation>補正</translation>
    </message>
</context>
</TS>
